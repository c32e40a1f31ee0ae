#include "properties/io/filebundlewriter.h"

#include "base/error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString withDot(const QString& suffix)
{
    return suffix.startsWith(QLatin1Char('.')) ? suffix : QLatin1Char('.') + suffix;
}

// The archive is written here rather than with Qt's zip writer, which
// copies every payload and checksums it with zlib on one core: the payloads
// are written straight from memory, and their checksums take a fraction of
// the time. The layout is the plain zip format: a local header before each
// entry, then the central directory and its end record.
class ZipStream
{
public:
    explicit ZipStream(QSaveFile* file) : mFile(file)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate date = now.date();
        const QTime time = now.time();
        // MS-DOS time and date, the zip format's own; it counts years from 1980.
        mDosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
        mDosDate = quint16((std::max(date.year(), 1980) - 1980) << 9 | (date.month() << 5) | date.day());
    }

    // Writes the entry and gives its central directory record, which
    // finish() lists: the directory's order need not be the file's.
    QByteArray addEntry(const QByteArray& name, const QByteArray& data, quint32 mode)
    {
        // Names are UTF-8; the flag says so to tools that would guess otherwise.
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; });
        const quint16 flags = ascii ? 0 : kFlagUtf8;
        const quint32 crc = data.isEmpty() ? 0 : quint32(libdeflate_crc32(0, data.constData(), size_t(data.size())));
        QByteArray header;
        header.reserve(kLocalHeaderSize + name.size());
        putLe32(header, 0x04034b50);
        putEntryFields(header, flags, crc, data.size(), name.size());
        header.append(name);

        QByteArray record;
        putLe32(record, 0x02014b50);
        putLe16(record, kMadeByUnix | kVersionNeeded);
        putEntryFields(record, flags, crc, data.size(), name.size());
        putLe16(record, 0); // comment
        putLe16(record, 0); // disk
        putLe16(record, 0); // internal attributes
        putLe32(record, mode << 16);
        putLe32(record, quint32(mWritten));
        record.append(name);

        write(header);
        write(data);
        return record;
    }

    // The fields a local header and its central directory record share.
    void putEntryFields(QByteArray& out, quint16 flags, quint32 crc, qsizetype size, qsizetype nameSize) const
    {
        putLe16(out, kVersionNeeded);
        putLe16(out, flags);
        putLe16(out, 0); // stored
        putLe16(out, mDosTime);
        putLe16(out, mDosDate);
        putLe32(out, crc);
        putLe32(out, quint32(size)); // compressed
        putLe32(out, quint32(size)); // uncompressed
        putLe16(out, quint16(nameSize));
        putLe16(out, 0); // extra field
    }

    void finish(const QList<QByteArray>& records)
    {
        const qint64 directoryOffset = mWritten;
        QByteArray directory;
        for (const QByteArray& record : records)
            directory.append(record);
        QByteArray end;
        putLe32(end, 0x06054b50);
        putLe16(end, 0);
        putLe16(end, 0);
        putLe16(end, quint16(records.size()));
        putLe16(end, quint16(records.size()));
        putLe32(end, quint32(directory.size()));
        putLe32(end, quint32(directoryOffset));
        putLe16(end, 0); // comment
        write(directory);
        write(end);
    }

    bool failed() const { return mFailed; }
    qint64 bytesWritten() const { return mWritten; }

private:
    static constexpr int kLocalHeaderSize = 30;
    static constexpr quint16 kVersionNeeded = 20;
    static constexpr quint16 kMadeByUnix = 3 << 8;
    static constexpr quint16 kFlagUtf8 = 0x0800;

    static void putLe16(QByteArray& out, quint16 value)
    {
        char bytes[2];
        qToLittleEndian(value, bytes);
        out.append(bytes, 2);
    }
    static void putLe32(QByteArray& out, quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    }
    void write(const QByteArray& bytes)
    {
        if (mFailed || bytes.isEmpty())
            return;
        if (mFile->write(bytes) != bytes.size())
            mFailed = true;
        else
            mWritten += bytes.size();
    }

    QSaveFile* mFile;
    qint64 mWritten = 0;
    bool mFailed = false;
    quint16 mDosTime = 0;
    quint16 mDosDate = 0;
};

constexpr quint32 kFolderMode = 0040700;
constexpr quint32 kFileMode = 0100600;

// Where the file system has no unnamed temporary files, QSaveFile writes
// "name.XXXXXX" beside the target, and a save killed midway leaves it there.
// Such leftovers of this target are removed after the next successful save.
// Only what is surely one is touched: the name's pattern, a start as our
// writer starts, no end record (a complete archive may be a user's copy),
// and no change within the last minute (it may belong to a save still running).
bool isStaleTemporary(const QFileInfo& candidate, const QString& targetName)
{
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QString name = candidate.fileName();
    if (!name.startsWith(targetName) || !suffix.match(name.mid(targetName.size())).hasMatch())
        return false;
    if (candidate.lastModified() > QDateTime::currentDateTime().addSecs(-60))
        return false;
    QFile file(candidate.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(40);
    if (!head.startsWith(QByteArray("PK\x03\x04", 4)) || head.mid(30, 10) != "datafiles/")
        return false;
    const qint64 size = file.size();
    return size < 22 || !file.seek(size - 22) || !file.read(4).startsWith(QByteArray("PK\x05\x06", 4));
}

// An entry's bytes in the archive: its local header and its central directory
// record, each with the name, and the payload.
qint64 entryBytes(qint64 nameBytes, qint64 payload)
{
    return 30 + 46 + 2 * nameBytes + payload;
}

void removeStaleTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QFileInfoList candidates = info.absoluteDir().entryInfoList(
        {info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        if (isStaleTemporary(candidate, info.fileName()))
            QFile::remove(candidate.absoluteFilePath());
    }
}

} // namespace

// The file a save replaces gives its space back when its last descriptor
// closes, which on a large project takes tens of milliseconds. Holding one
// across the rename moves that work to a thread of its own, off the save.
class OldFileRelease
{
public:
    explicit OldFileRelease(const QString& path)
    {
#ifdef Q_OS_UNIX
        // Non-blocking: a target that is a pipe must not stall the save.
        mDescriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
    }
    ~OldFileRelease()
    {
#ifdef Q_OS_UNIX
        if (mDescriptor < 0)
            return;
        try {
            std::thread([descriptor = mDescriptor] { ::close(descriptor); }).detach();
        } catch (const std::system_error&) {
            ::close(mDescriptor);
        }
#endif
    }
    OldFileRelease(const OldFileRelease&) = delete;
    OldFileRelease& operator=(const OldFileRelease&) = delete;

private:
    int mDescriptor = -1;
};

// An archive on its way to the target. Data files are written by a thread of
// their own as they arrive, so that a save writes one payload while the next
// is still being compressed; the project text and the directory follow at
// commit(). The directory lists the folder, the project text and the data
// files in that order, whatever order they lie in the file.
class FileBundleWriter::Archive
{
public:
    explicit Archive(const QString& target) : mFile(target), mZip(&mFile)
    {
        if (!mFile.open(QIODevice::WriteOnly))
            return;
        mOpen = true;
        mFolderRecord = mZip.addEntry(QByteArrayLiteral("datafiles/"), {}, kFolderMode);
        try {
            mWorker = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a thread of its own the archive is written by the caller.
        }
    }

    // An archive never committed is dropped with its temporary file.
    ~Archive() { stop(true); }

    bool isOpen() const { return mOpen; }

    void add(const QString& name, const QByteArray& bytes)
    {
        Entry entry{QStringLiteral("datafiles/").append(name).toUtf8(), bytes};
        if (!mWorker.joinable()) {
            write(entry);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mQueue.push_back(std::move(entry));
        }
        mWake.notify_one();
    }

    // Writes the project text and the directory and replaces the target with
    // the archive; throws Error when it cannot, leaving the target as it was.
    void commit(const QByteArray& projectName, const QByteArray& text, const QString& target)
    {
        stop(false);
        QList<QByteArray> records{mFolderRecord, mZip.addEntry(projectName, text, kFileMode)};
        records.append(mRecords);
        mZip.finish(records);
        // A disk that fills up may take part of a buffered write without
        // reporting it, so the file's size is checked as well.
        const bool complete = !mZip.failed() && mFile.flush() && mFile.size() == mZip.bytesWritten();
        const OldFileRelease oldFile(target);
        if (!complete || mFile.error() != QFileDevice::NoError || !mFile.commit()) {
            const QString reason = mFile.error() != QFileDevice::NoError
                                       ? mFile.errorString()
                                       : QStringLiteral("not all data could be written");
            throw Error(QStringLiteral("Failed to write '%1': %2").arg(target, reason));
        }
    }

private:
    struct Entry
    {
        QByteArray name;
        QByteArray bytes;
    };

    void run()
    {
        for (;;) {
            Entry entry;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
                if (mAbandoned || mQueue.empty())
                    return;
                entry = std::move(mQueue.front());
                mQueue.pop_front();
            }
            write(entry);
        }
    }

    void write(const Entry& entry)
    {
        mRecords.append(mZip.addEntry(entry.name, entry.bytes, kFileMode));
        writeBack();
    }

    // Starts putting the entry just written on the disk while the save goes
    // on, so that the flush at commit finds less left to write.
    void writeBack()
    {
#ifdef Q_OS_LINUX
        if (mZip.failed() || !mFile.flush())
            return;
        const qint64 written = mZip.bytesWritten();
        ::sync_file_range(mFile.handle(), mWrittenBack, written - mWrittenBack, SYNC_FILE_RANGE_WRITE);
        mWrittenBack = written;
#endif
    }

    // The worker writes what was queued before it ends, unless abandoned.
    void stop(bool abandon)
    {
        if (!mWorker.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
            mAbandoned = abandon;
        }
        mWake.notify_one();
        mWorker.join();
    }

    QSaveFile mFile;
    ZipStream mZip;
    QByteArray mFolderRecord;
    // Touched by the worker only until it has been joined.
    QList<QByteArray> mRecords;
    qint64 mWrittenBack = 0;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Entry> mQueue;
    bool mOpen = false;
    bool mStopping = false;
    bool mAbandoned = false;
    std::thread mWorker;
};

FileBundleWriter::FileBundleWriter(const QString& xmlSuffix, const QString& bundleSuffix)
    : mXmlSuffix(withDot(xmlSuffix)), mBundleSuffix(withDot(bundleSuffix)), mTargetSuffix(mBundleSuffix)
{
}

FileBundleWriter::~FileBundleWriter() = default;

void FileBundleWriter::open(const QString& path)
{
    mArchive.reset();
    mOpened = false;
    if (path.endsWith(mXmlSuffix, Qt::CaseInsensitive)) {
        mReady = false;
        throw Error(QStringLiteral("%1: Unsupported file type").arg(path));
    }
    mReady = true;
    if (path.endsWith(mBundleSuffix, Qt::CaseInsensitive)) {
        mPath = path.chopped(mBundleSuffix.size());
        mTargetSuffix = path.right(mBundleSuffix.size());
    } else {
        mPath = path;
        mTargetSuffix = mBundleSuffix;
    }
    mOpened = true;
}

void FileBundleWriter::setProjectFileContent(const QString& text)
{
    mProjectFileContent = text;
}

bool FileBundleWriter::isValidDataFileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

void FileBundleWriter::addDataFile(const QString& name, const QByteArray& bytes)
{
    if (!isValidDataFileName(name))
        throw Error(QStringLiteral("Invalid data file name '%1'").arg(name));
    if (mDataFiles.contains(name)) {
        throw ErrorAlreadyExists(
            QStringLiteral("Data file '%1' already exists in bundle '%2'").arg(name, mPath));
    }
    mDataFiles.insert(name, bytes);
    mDataFileOrder.append(name);
    mDataFileBytes += entryBytes(10 + name.toUtf8().size(), bytes.size());
    // The bytes are kept as well: a save that fails at close() is tried
    // again from them by the next close().
    if (!mOpened || !mReady)
        return;
    // close() refuses an archive this large: nothing more is written for it.
    if (archiveSizeEstimate() > mMaxArchiveSize) {
        mArchive.reset();
        return;
    }
    if (!mArchive)
        mArchive = startArchive();
    else if (mArchive->isOpen())
        mArchive->add(name, bytes);
}

std::unique_ptr<FileBundleWriter::Archive> FileBundleWriter::startArchive() const
{
    auto archive = std::make_unique<Archive>(targetPath());
    if (archive->isOpen()) {
        for (const QString& name : std::as_const(mDataFileOrder))
            archive->add(name, mDataFiles.value(name));
    }
    return archive;
}

qint64 FileBundleWriter::archiveSizeEstimate() const
{
    return 22 + entryBytes(10, 0) + entryBytes(7 + mXmlSuffix.toUtf8().size(), mProjectFileContent.toUtf8().size()) +
           mDataFileBytes;
}

void FileBundleWriter::close()
{
    if (!mReady)
        return;
    const QString target = targetPath();
    // An archive is committed once; after a failure the next close() starts afresh.
    std::unique_ptr<Archive> archive = std::move(mArchive);
    if (archiveSizeEstimate() > mMaxArchiveSize) {
        throw Error(QStringLiteral("Failed to write '%1': the project is too large for a project file").arg(target));
    }
    if (!archive || !archive->isOpen()) {
        archive = startArchive();
        if (!archive->isOpen())
            throw Error(QStringLiteral("File location '%1' not writable").arg(target));
    }
    archive->commit(QStringLiteral("project").append(mXmlSuffix).toUtf8(), mProjectFileContent.toUtf8(), target);
    removeStaleTemporaries(target);
}
