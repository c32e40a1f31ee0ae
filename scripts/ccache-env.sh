# Sourced by the build scripts. CI builds in a fresh clone in another folder:
# paths relative to the checkout let ccache reuse what earlier builds compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# Qt's test library defines the checkout's folders on every test; the tests
# never use them (no QFINDTESTDATA), so they must not split the cache.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
