#include "properties/io/filebundlereader.h"

#include "base/error.h"
#include "properties/io/filebundlewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <new>

// The archive is read with a zip reader of our own rather than Qt's: Qt's
// trusts the packed sizes (allocating whatever a record claims), lets the
// inflate buffer grow without bound and looks each entry up by scanning every
// header, which a hostile file turns into gigabytes or minutes.

namespace {

QString withDot(const QString& suffix)
{
    return suffix.startsWith(QLatin1Char('.')) ? suffix : QLatin1Char('.') + suffix;
}

// Deflate cannot pack much better than 1032 to 1, so no honest entry unpacks
// to more than this multiple of the archive's own size.
constexpr qint64 kMaxDeflateRatio = 1040;

constexpr int kEndRecordSize = 22;
constexpr int kMaxCommentSize = 0xFFFF;
constexpr int kDirectoryRecordSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = 8;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint32 kUnixFolderMode = 0040000;
constexpr quint32 kUnixTypeMask = 0170000;

struct DirectoryEntry
{
    QString filePath;
    bool isDir = false;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 packedSize = 0;
    quint32 size = 0;
    quint32 localOffset = 0;
};

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

class ZipArchive
{
public:
    ZipArchive(QFile& file, const QString& path) : mFile(file), mPath(path), mSize(file.size()) {}

    // False when the file has no end-of-directory record: not a zip, or cut.
    bool readDirectory();
    const QList<DirectoryEntry>& entries() const { return mEntries; }
    QByteArray read(const DirectoryEntry& entry);

private:
    [[noreturn]] void damaged() const
    {
        throw Error(QStringLiteral("Archive '%1' is damaged").arg(mPath));
    }
    [[noreturn]] void damaged(const DirectoryEntry& entry) const
    {
        throw Error(QStringLiteral("Entry '%1' in '%2' is damaged").arg(entry.filePath, mPath));
    }
    QByteArray readAt(qint64 offset, qint64 size) const;
    QByteArray inflate(const DirectoryEntry& entry, const QByteArray& packed) const;

    QFile& mFile;
    QString mPath;
    qint64 mSize;
    // Where the directory starts: no entry's data reaches past it.
    qint64 mDataEnd = 0;
    QList<DirectoryEntry> mEntries;
};

QByteArray ZipArchive::readAt(qint64 offset, qint64 size) const
{
    if (offset < 0 || size < 0 || offset + size > mSize || !mFile.seek(offset))
        return {};
    QByteArray bytes = mFile.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

bool ZipArchive::readDirectory()
{
    if (mSize < kEndRecordSize)
        return false;
    const qint64 tailStart = qMax<qint64>(0, mSize - kEndRecordSize - kMaxCommentSize);
    const QByteArray tail = readAt(tailStart, mSize - tailStart);
    if (tail.isEmpty())
        return false;
    // The last record whose comment ends within the file.
    qsizetype end = -1;
    for (qsizetype p = tail.size() - kEndRecordSize; p >= 0; --p) {
        if (le32(tail.constData() + p) == kEndSignature
            && p + kEndRecordSize + le16(tail.constData() + p + 20) <= tail.size()) {
            end = p;
            break;
        }
    }
    if (end < 0)
        return false;
    const char* record = tail.constData() + end;
    const int count = le16(record + 10);
    const qint64 directorySize = le32(record + 12);
    const qint64 directoryOffset = le32(record + 16);
    const qint64 endOffset = tailStart + end;
    if (directoryOffset + directorySize > endOffset || le16(record + 8) != count)
        damaged();
    const QByteArray directory = readAt(directoryOffset, directorySize);
    if (directory.size() != directorySize)
        damaged();
    mDataEnd = directoryOffset;

    mEntries.reserve(count);
    qsizetype pos = 0;
    // A directory that lists fewer records than the end record counts has
    // lost some of them; reading on would only fail later on a missing file.
    for (int i = 0; i < count; ++i) {
        if (pos + kDirectoryRecordSize > directory.size())
            damaged();
        const char* r = directory.constData() + pos;
        if (le32(r) != kDirectorySignature)
            damaged();
        const int nameLength = le16(r + 28);
        const qsizetype recordSize = kDirectoryRecordSize + nameLength + le16(r + 30) + le16(r + 32);
        if (pos + recordSize > directory.size())
            damaged();
        DirectoryEntry entry;
        entry.flags = le16(r + 8);
        entry.method = le16(r + 10);
        entry.crc = le32(r + 16);
        entry.packedSize = le32(r + 20);
        entry.size = le32(r + 24);
        entry.localOffset = le32(r + 42);
        entry.filePath = QString::fromUtf8(r + kDirectoryRecordSize, nameLength);
        const bool unixMadeBy = (le16(r + 4) >> 8) == 3;
        const quint32 mode = le32(r + 38) >> 16;
        entry.isDir = entry.filePath.endsWith(QLatin1Char('/'))
                      || (unixMadeBy && (mode & kUnixTypeMask) == kUnixFolderMode);
        mEntries.append(entry);
        pos += recordSize;
    }
    return true;
}

QByteArray ZipArchive::inflate(const DirectoryEntry& entry, const QByteArray& packed) const
{
    // One byte more than declared, so that a stream that goes on past its
    // declared size is caught at the first byte beyond it.
    QByteArray bytes(qsizetype(entry.size) + 1, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
    stream.avail_out = uInt(bytes.size());
    const int result = ::inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_STREAM_END || produced != entry.size)
        damaged(entry);
    bytes.resize(entry.size);
    return bytes;
}

QByteArray ZipArchive::read(const DirectoryEntry& entry)
{
    if ((entry.flags & kFlagEncrypted) || (entry.method != kMethodStored && entry.method != kMethodDeflated))
        damaged(entry);
    if (entry.method == kMethodStored && entry.packedSize != entry.size)
        damaged(entry);
    const QByteArray header = readAt(entry.localOffset, kLocalHeaderSize);
    if (header.size() != kLocalHeaderSize || le32(header.constData()) != kLocalSignature)
        damaged(entry);
    const qint64 dataOffset = qint64(entry.localOffset) + kLocalHeaderSize + le16(header.constData() + 26)
                              + le16(header.constData() + 28);
    // The packed bytes must lie in the file before the directory, so no
    // claimed size can make us allocate more than the file holds.
    if (dataOffset + qint64(entry.packedSize) > mDataEnd)
        damaged(entry);
    QByteArray bytes = readAt(dataOffset, entry.packedSize);
    if (bytes.size() != qint64(entry.packedSize))
        damaged(entry);
    if (entry.method == kMethodDeflated)
        bytes = inflate(entry, bytes);
    const quint32 crc = quint32(libdeflate_crc32(0, bytes.constData(), size_t(bytes.size())));
    if (crc != entry.crc)
        damaged(entry);
    return bytes;
}

} // namespace

FileBundleReader::FileBundleReader(const QString& xmlSuffix, const QString& bundleSuffix)
    : mXmlSuffix(withDot(xmlSuffix)), mBundleSuffix(withDot(bundleSuffix))
{
}

void FileBundleReader::open(const QString& path)
{
    if (!path.endsWith(mBundleSuffix, Qt::CaseInsensitive))
        throw Error(QStringLiteral("File type of '%1' not supported").arg(path));
    close();
    try {
        read(path);
    } catch (const std::bad_alloc&) {
        close();
        throw Error(QStringLiteral("Not enough memory to load '%1'").arg(path));
    }
}

void FileBundleReader::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ErrorDoesNotExist(QStringLiteral("Failed to load '%1'").arg(path));
    const qint64 archiveSize = file.size();
    ZipArchive zip(file, path);
    // A cut archive loses its directory at the end.
    if (!zip.readDirectory())
        throw ErrorDoesNotExist(QStringLiteral("Failed to load '%1'").arg(path));
    const QList<DirectoryEntry>& entries = zip.entries();

    QString xmlEntry = QStringLiteral("project") + mXmlSuffix;
    QString dataPrefix = QStringLiteral("datafiles/");
    if (!entries.isEmpty() && entries.first().isDir) {
        QString folder = entries.first().filePath;
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        if (folder.endsWith(QLatin1String(".lmproject"))) {
            const QString base = QFileInfo(folder).completeBaseName();
            xmlEntry = base + QStringLiteral(".lmproject/") + base + mXmlSuffix;
            dataPrefix = base + QStringLiteral(".lmproject/datafiles/");
        }
    }

    // Which entries are read: the first XML entry and the first data file of
    // each name. Their sizes are checked, each and all together, before
    // anything is unpacked.
    const DirectoryEntry* xmlInfo = nullptr;
    QList<QPair<QString, const DirectoryEntry*>> dataInfos;
    QSet<QString> dataNames;
    qint64 total = 0;
    for (const DirectoryEntry& info : entries) {
        if (info.isDir)
            continue;
        if (info.filePath == xmlEntry) {
            if (xmlInfo)
                continue;
            xmlInfo = &info;
            if (info.size > mMaxXmlSize)
                throw Error(QStringLiteral("Entry '%1' in '%2' is too large").arg(info.filePath, path));
        } else if (info.filePath.startsWith(dataPrefix)) {
            const QString name = info.filePath.mid(dataPrefix.size());
            // A name that could not be saved again is left out, so the load
            // fails on it rather than the next save.
            if (!FileBundleWriter::isValidDataFileName(name) || dataNames.contains(name))
                continue;
            dataNames.insert(name);
            dataInfos.append({name, &info});
        } else {
            continue;
        }
        if (info.size > mMaxEntrySize || qint64(info.size) > archiveSize * kMaxDeflateRatio + 1024)
            throw Error(QStringLiteral("Entry '%1' in '%2' is too large").arg(info.filePath, path));
        total += info.size;
    }
    if (total > mMaxTotalSize) {
        throw Error(QStringLiteral("'%1' unpacks to more than %2 MiB, more than a project can hold")
                        .arg(path)
                        .arg(mMaxTotalSize >> 20));
    }

    QString content;
    if (xmlInfo) {
        const QByteArray xml = zip.read(*xmlInfo);
        // Replacing bad bytes would quietly change the project, and the next
        // save would store the change.
        QStringDecoder utf8(QStringDecoder::Utf8);
        content = utf8.decode(xml);
        if (utf8.hasError()) {
            throw Error(
                QStringLiteral("Project file '%1' in '%2' is damaged: it is not valid UTF-8").arg(xmlEntry, path));
        }
    }
    if (content.isEmpty())
        throw ErrorDoesNotExist(QStringLiteral("Project file '%1' not found in '%2'").arg(xmlEntry, path));
    QHash<QString, QByteArray> dataFiles;
    dataFiles.reserve(dataInfos.size());
    for (const auto& [name, info] : dataInfos)
        dataFiles.insert(name, zip.read(*info));
    mProjectFileContent = content;
    mDataFiles = dataFiles;
}

QByteArray FileBundleReader::dataFile(const QString& id) const
{
    const auto it = mDataFiles.constFind(id);
    if (it == mDataFiles.constEnd())
        throw ErrorDoesNotExist(QStringLiteral("Data file '%1' not found in bundle'").arg(id));
    return it.value();
}

void FileBundleReader::close()
{
    mProjectFileContent.clear();
    mDataFiles.clear();
}
