# Sourced by the build scripts. CI builds in a fresh clone in another folder:
# paths relative to the checkout let ccache reuse what earlier builds compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
