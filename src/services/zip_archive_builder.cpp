// SPDX-License-Identifier: MIT
#include "services/zip_archive_builder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <libdeflate.h>

#include "services/deflate_stream.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034B50;
constexpr std::uint32_t centralHeaderSignature = 0x02014B50;
constexpr std::uint32_t endRecordSignature = 0x06054B50;
constexpr std::uint16_t versionNeeded = 20;
// Upper byte 3 (Unix): readers then take the high half of the external attributes as the POSIX
// mode it is, and take names as the bytes they are instead of translating them from a DOS code page.
constexpr std::uint16_t versionMadeBy = (3 << 8) | 20;
// Without this flag readers decode a name as code page 437, so a UTF-8 name outside ASCII would
// come out garbled.
constexpr std::uint16_t utf8NameFlag = 0x0800;
constexpr std::uint16_t methodDeflate = 8;
constexpr int compressionLevel = 6;
constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint64_t centralHeaderSize = 46;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

class Output final
{
public:
    void add16(std::uint16_t v) { m_bytes.append(char(v & 0xFF)).append(char(v >> 8)); }
    void add32(std::uint32_t v)
    {
        add16(std::uint16_t(v & 0xFFFF));
        add16(std::uint16_t(v >> 16));
    }
    void add(const QByteArray &bytes) { m_bytes.append(bytes); }
    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    void clear() { m_bytes.clear(); }

private:
    QByteArray m_bytes;
};

struct DosStamp
{
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// DOS time stamps count years from 1980 in seven bits; a clock outside that range is pinned to the
// nearest representable moment rather than wrapped into a wrong date.
DosStamp dosStamp(const QDateTime &moment)
{
    QDate date = moment.date();
    QTime time = moment.time();
    if (!date.isValid() || date.year() < 1980) {
        date = QDate(1980, 1, 1);
        time = QTime(0, 0, 0);
    } else if (date.year() > 2107) {
        date = QDate(2107, 12, 31);
        time = QTime(23, 59, 58);
    }
    DosStamp stamp;
    stamp.time = std::uint16_t(time.hour() * 2048 + time.minute() * 32 + time.second() / 2);
    stamp.date = std::uint16_t((date.year() - 1980) * 512 + date.month() * 32 + date.day());
    return stamp;
}

struct DeflateCompressorDeleter
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// A compressor holds a few hundred KiB of tables and is not thread-safe: one per thread, kept for
// the thread's life.
libdeflate_compressor *threadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, DeflateCompressorDeleter> compressor(
        libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        throw std::bad_alloc();
    return compressor.get();
}

std::uint64_t deflateBound(std::uint64_t size)
{
    return libdeflate_deflate_compress_bound(threadCompressor(), size_t(size));
}

struct Input
{
    QString path;
    QByteArray name;
    std::uint64_t size = 0;
};

// One piece of one file: the whole file, or for a large file a stretch of it.
struct Piece
{
    size_t input = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool first = true;
    bool last = true;
};

struct Compressed
{
    // The piece's content stays until it is written: its CRC-32 is taken there, in file order.
    std::unique_ptr<std::uint8_t[]> content;
    std::uint64_t size = 0;
    std::unique_ptr<std::uint8_t[]> data;
    std::uint64_t compressedSize = 0;
    std::uint32_t mode = 0;
};

struct CentralEntry
{
    QByteArray name;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;
    std::uint64_t offset = 0;
};

[[noreturn]] void failToRead(const QString &path, const QString &reason)
{
    throw FileSystemError(QStringLiteral("Cannot read \"%1\": %2").arg(shown(path), reason));
}

// Looks at every input before the archive exists, so a missing file, a folder or a file too large
// refuses the archive without leaving a partial one behind.
std::vector<Input> checkInputs(const QStringList &files, const ZipLimits &limits)
{
    if (files.isEmpty())
        throw FileSystemError(QStringLiteral("There are no files to put into the archive."));
    if (std::uint64_t(files.size()) > limits.maxEntries) {
        throw ArchiveTooLargeError(
            QStringLiteral(
                "Cannot build an archive of %1 files: a ZIP archive without ZIP64 holds at most %2.")
                .arg(files.size())
                .arg(limits.maxEntries));
    }
    std::vector<Input> inputs;
    inputs.reserve(size_t(files.size()));
    std::uint64_t worstEnd = 0;
    std::uint64_t centralSize = 0;
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (!info.exists())
            throw FileSystemError(
                QStringLiteral("Cannot add \"%1\": the file does not exist.").arg(shown(path)));
        if (info.isDir())
            throw FileSystemError(
                QStringLiteral("Cannot add \"%1\": it is a folder, not a file.").arg(shown(path)));
        // Opening a pipe or a device could wait forever or read without end.
        if (!info.isFile())
            throw FileSystemError(
                QStringLiteral("Cannot add \"%1\": it is not a regular file.").arg(shown(path)));
        Input input{path, ZipArchiveBuilder::entryName(path), std::uint64_t(info.size())};
        if (input.size > limits.maxEntrySize) {
            throw ArchiveTooLargeError(QStringLiteral("Cannot add \"%1\": files of 4 GiB or more need ZIP64 "
                                                      "archives, which Velmo does not write.")
                                           .arg(shown(path)));
        }
        worstEnd += localHeaderSize + std::uint64_t(input.name.size()) + deflateBound(input.size);
        centralSize += centralHeaderSize + std::uint64_t(input.name.size());
        inputs.push_back(std::move(input));
    }
    if (worstEnd > limits.maxArchiveSize || centralSize > limits.maxArchiveSize) {
        throw ArchiveTooLargeError(QStringLiteral("Cannot build the archive: together the files could reach "
                                                  "4 GiB, which needs ZIP64, which Velmo does not write."));
    }
    return inputs;
}

std::uint32_t modeOf(const QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::fstat(file.handle(), &status) != 0)
        failToRead(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
    return std::uint32_t(status.st_mode) & 0xFFFF;
#else
    constexpr std::uint32_t regularFile = 0100000;
    std::uint32_t mode = regularFile;
    const QFileDevice::Permissions p = file.permissions();
    const std::pair<QFileDevice::Permission, std::uint32_t> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto &[permission, bit] : bits) {
        if (p.testFlag(permission))
            mode |= bit;
    }
    return mode;
#endif
}

Compressed compressPiece(const Input &input, const Piece &piece)
{
    QFile file(input.path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        failToRead(input.path, file.errorString());
    Compressed out;
    if (piece.first)
        out.mode = modeOf(file);
    const bool whole = piece.first && piece.last;
    if (!whole && piece.offset > 0 && !file.seek(qint64(piece.offset)))
        failToRead(input.path, file.errorString());

    // A whole file: one buffer of its size at opening. A piece: the stretch planned when the files
    // were checked. A file that shrinks meanwhile gives what is left.
    const std::uint64_t expected = whole ? std::uint64_t(std::max<qint64>(file.size(), 0)) : piece.length;
    std::unique_ptr<std::uint8_t[]> content(new std::uint8_t[std::max<std::uint64_t>(expected, 1)]);
    std::uint64_t got = 0;
    while (got < expected) {
        const qint64 n = file.read(reinterpret_cast<char *>(content.get() + got), qint64(expected - got));
        if (n < 0)
            failToRead(input.path, file.errorString());
        if (n == 0)
            break;
        got += std::uint64_t(n);
    }
    out.size = got;

    libdeflate_compressor *compressor = threadCompressor();
    const size_t bound = libdeflate_deflate_compress_bound(compressor, size_t(got));
    out.data.reset(new std::uint8_t[bound + deflate_stream::joinSlack]);
    out.compressedSize =
        libdeflate_deflate_compress(compressor, content.get(), size_t(got), out.data.get(), bound);
    if (out.compressedSize == 0)
        throw std::runtime_error("libdeflate could not compress within its own bound");
    // Every piece but the last is followed by the next one's stream.
    if (!piece.last)
        out.compressedSize = deflate_stream::makeJoinable(out.data.get(), size_t(out.compressedSize));
    out.content = std::move(content);
    return out;
}

// Large files become several pieces; the plan depends on the sizes and the chunk size only, never
// on the threads, so an archive's bytes do not either.
std::vector<Piece> planPieces(const std::vector<Input> &inputs, std::uint64_t chunkSize)
{
    std::vector<Piece> pieces;
    pieces.reserve(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::uint64_t size = inputs[i].size;
        if (chunkSize == 0 || size <= chunkSize) {
            pieces.push_back(Piece{i, 0, size, true, true});
            continue;
        }
        for (std::uint64_t offset = 0; offset < size; offset += chunkSize) {
            const std::uint64_t length = std::min(chunkSize, size - offset);
            pieces.push_back(Piece{i, offset, length, offset == 0, offset + length == size});
        }
    }
    return pieces;
}

// Shared by the thread that writes and the helpers that compress ahead of it. Pieces are claimed in
// order; the memory held by claimed but unwritten pieces is bounded by the budget, except that one
// piece is always allowed so a single large piece still goes through.
struct Pipeline
{
    struct Slot
    {
        bool done = false;
        Compressed result;
        std::exception_ptr failure;
    };

    Pipeline(std::vector<Input> inputs_, std::uint64_t chunkSize, std::int64_t budget_,
             bool writerCompresses_)
        : inputs(std::move(inputs_)), pieces(planPieces(inputs, chunkSize)), ready(pieces.size()),
          costs(pieces.size()), budget(budget_), writerCompresses(writerCompresses_)
    {
        // The piece's content plus room for its compressed form.
        for (size_t i = 0; i < pieces.size(); ++i)
            costs[i] = std::int64_t(pieces[i].length) + std::int64_t(deflateBound(pieces[i].length));
    }

    bool canClaim() const
    {
        return next < pieces.size() && !aborted && (held == 0 || held + costs[next] <= budget);
    }
    size_t claim()
    {
        held += costs[next];
        return next++;
    }
    // Runs without the lock.
    void compress(size_t i)
    {
        Slot slot;
        try {
            slot.result = compressPiece(inputs[pieces[i].input], pieces[i]);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        slot.done = true;
        const std::lock_guard lock(mutex);
        ready[i] = std::move(slot);
        changed.notify_all();
    }
    void release(size_t i)
    {
        const std::lock_guard lock(mutex);
        held -= costs[i];
        changed.notify_all();
    }

    void help()
    {
        std::unique_lock lock(mutex);
        ++runningHelpers;
        for (;;) {
            changed.wait(lock, [this] { return canClaim() || aborted || next >= pieces.size(); });
            if (aborted || next >= pieces.size())
                break;
            const size_t i = claim();
            lock.unlock();
            compress(i);
            lock.lock();
        }
        --runningHelpers;
        changed.notify_all();
    }

    // Waits for piece `i`, compressing pieces itself meanwhile when the budget allows, so the
    // archive is finished even when no helper thread ever gets to run.
    Slot take(size_t i)
    {
        std::unique_lock lock(mutex);
        while (!ready[i].done) {
            if (writerCompresses && canClaim()) {
                const size_t mine = claim();
                lock.unlock();
                compress(mine);
                lock.lock();
            } else {
                changed.wait(lock);
            }
        }
        return std::move(ready[i]);
    }

    void stop()
    {
        std::unique_lock lock(mutex);
        aborted = true;
        changed.notify_all();
        changed.wait(lock, [this] { return runningHelpers == 0; });
    }

    const std::vector<Input> inputs;
    const std::vector<Piece> pieces;
    std::vector<Slot> ready;
    std::vector<std::int64_t> costs;
    const std::int64_t budget;
    const bool writerCompresses;
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    std::int64_t held = 0;
    bool aborted = false;
    int runningHelpers = 0;
};

// Apart from the global pool, which runs the builders themselves: there the helpers could queue
// behind builders and start only once those are done. Kept for the process's life; threads that
// have lowered their priority stay in a pool of their own, as they cannot raise it again.
QThreadPool &compressionPool(bool lowPriority)
{
    const auto make = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        // First used on a worker thread that may end; the pool belongs with the application.
        if (QCoreApplication *app = QCoreApplication::instance())
            p->moveToThread(app->thread());
        return p;
    };
    static QThreadPool *normal = make();
    static QThreadPool *low = make();
    return lowPriority ? *low : *normal;
}

// Only upwards, once per thread. On Linux a thread's nice value is its own, and QThread's
// priorities do nothing for ordinary threads there.
void lowerThisThreadsPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#ifdef Q_OS_LINUX
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

class ArchiveFile final
{
public:
    explicit ArchiveFile(const QString &path) : m_file(path)
    {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("the folder %1 cannot be created").arg(shown(folder)));
#ifdef Q_OS_UNIX
        // Owner-only from the first byte: an existing file keeps its old mode through O_CREAT, so the
        // mode is set again before anything is written.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (::fchmod(fd, 0600) != 0) {
            const int error = errno;
            ::close(fd);
            fail(QString::fromLocal8Bit(std::strerror(error)));
        }
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            fail(m_file.errorString());
        }
#else
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(m_file.errorString());
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    }

    void write(const void *data, std::uint64_t size)
    {
        const char *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const qint64 n =
                m_file.write(bytes, qint64(std::min<std::uint64_t>(size, std::uint64_t(1) << 30)));
            if (n <= 0)
                fail(m_file.errorString());
            bytes += n;
            size -= std::uint64_t(n);
            m_position += std::uint64_t(n);
        }
    }
    void write(const QByteArray &bytes)
    {
        write(bytes.constData(), std::uint64_t(bytes.size()));
    }

    // Overwrites bytes written earlier, at `offset`; writing goes on at the end afterwards.
    void patch(std::uint64_t offset, const QByteArray &bytes)
    {
        if (!m_file.seek(qint64(offset)) || m_file.write(bytes) != bytes.size() ||
            !m_file.seek(qint64(m_position)))
            fail(m_file.errorString());
    }

    void close()
    {
        if (!m_file.flush())
            fail(m_file.errorString());
        m_file.close();
    }

    [[nodiscard]] std::uint64_t position() const
    {
        return m_position;
    }

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw FileSystemError(
            QStringLiteral("Cannot write the archive \"%1\": %2").arg(shown(m_file.fileName()), reason));
    }

    QFile m_file;
    std::uint64_t m_position = 0;
};

void checkFits(std::uint64_t value, const ZipLimits &limits, const QString &path)
{
    if (value > limits.maxArchiveSize) {
        throw ArchiveTooLargeError(QStringLiteral("Cannot add \"%1\": the archive would pass 4 GiB, which "
                                                  "needs ZIP64, which Velmo does not write.")
                                       .arg(shown(path)));
    }
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

} // namespace

ZipArchiveBuilder::ZipArchiveBuilder(ZipBuildOptions options) : m_options(std::move(options)) {}

QByteArray ZipArchiveBuilder::entryName(const QString &path)
{
    const QStringList parts = QFileInfo(path).fileName().split(u'\\');
    QStringList safe;
    safe.reserve(parts.size());
    for (const QString &part : parts)
        safe.append(part.isEmpty() || part == u"." || part == u".." ? QStringLiteral("_") : part);
    return safe.join(u'/').toUtf8();
}

void ZipArchiveBuilder::build(const QString &archivePath, const QStringList &files) const
{
    const ZipLimits &limits = m_options.limits;
    const bool lowPriority = m_options.lowPriority;
    auto pipeline = std::make_shared<Pipeline>(checkInputs(files, limits), m_options.chunkSize,
                                               m_options.memoryBudget, !lowPriority);
    const size_t count = pipeline->inputs.size();
    const size_t pieceCount = pipeline->pieces.size();

    ArchiveFile archive(archivePath);
    const DosStamp stamp = dosStamp(m_options.clock());

    const int threads = m_options.threads > 0 ? m_options.threads : QThread::idealThreadCount();
    // The writing thread compresses too, unless it leaves all of it to helpers of low priority.
    const size_t compressing = size_t(std::max(threads, 1));
    const int helpers =
        int(lowPriority ? std::min(compressing, pieceCount) : std::min(compressing - 1, pieceCount - 1));
    for (int h = 0; h < helpers; ++h) {
        compressionPool(lowPriority).start([pipeline, lowPriority] {
            if (lowPriority)
                lowerThisThreadsPriority();
            pipeline->help();
        });
    }

    std::vector<CentralEntry> central;
    central.reserve(count);
    Output header;
    CentralEntry entry;
    std::uint32_t crc = 0;
    try {
        for (size_t k = 0; k < pieceCount; ++k) {
            Pipeline::Slot slot = pipeline->take(k);
            if (slot.failure)
                std::rethrow_exception(slot.failure);
            const Piece &piece = pipeline->pieces[k];
            const Input &input = pipeline->inputs[piece.input];
            Compressed &c = slot.result;
            if (piece.first) {
                checkFits(archive.position(), limits, input.path);
                entry.name = input.name;
                entry.flags = isAscii(input.name) ? std::uint16_t(0) : utf8NameFlag;
                entry.mode = c.mode;
                entry.offset = archive.position();
                crc = 0;
            }
            crc = libdeflate_crc32(crc, c.content.get(), size_t(c.size));
            entry.size += c.size;
            entry.compressedSize += c.compressedSize;
            // A file that grew after the check could still push a field past 32 bits.
            checkFits(entry.size, limits, input.path);
            checkFits(entry.compressedSize, limits, input.path);

            if (piece.first) {
                // A file of several pieces gets its CRC-32 and sizes once its last piece is written.
                const bool known = piece.last;
                header.clear();
                header.add32(localHeaderSignature);
                header.add16(versionNeeded);
                header.add16(entry.flags);
                header.add16(methodDeflate);
                header.add16(stamp.time);
                header.add16(stamp.date);
                header.add32(known ? crc : 0);
                header.add32(known ? std::uint32_t(entry.compressedSize) : 0);
                header.add32(known ? std::uint32_t(entry.size) : 0);
                header.add16(std::uint16_t(entry.name.size()));
                header.add16(0);
                header.add(entry.name);
                archive.write(header.bytes());
            }
            archive.write(c.data.get(), c.compressedSize);
            c = Compressed();
            pipeline->release(k);

            if (piece.last) {
                entry.crc = crc;
                if (!piece.first) {
                    header.clear();
                    header.add32(entry.crc);
                    header.add32(std::uint32_t(entry.compressedSize));
                    header.add32(std::uint32_t(entry.size));
                    archive.patch(entry.offset + 14, header.bytes());
                }
                central.push_back(std::move(entry));
                entry = CentralEntry();
            }
        }
    } catch (...) {
        pipeline->stop();
        throw;
    }
    pipeline->stop();

    const std::uint64_t centralOffset = archive.position();
    checkFits(centralOffset, limits, files.last());
    Output directory;
    for (const CentralEntry &entry : central) {
        directory.add32(centralHeaderSignature);
        directory.add16(versionMadeBy);
        directory.add16(versionNeeded);
        directory.add16(entry.flags);
        directory.add16(methodDeflate);
        directory.add16(stamp.time);
        directory.add16(stamp.date);
        directory.add32(entry.crc);
        directory.add32(std::uint32_t(entry.compressedSize));
        directory.add32(std::uint32_t(entry.size));
        directory.add16(std::uint16_t(entry.name.size()));
        directory.add16(0); // extra field length
        directory.add16(0); // comment length
        directory.add16(0); // disk number start
        directory.add16(0); // internal attributes
        directory.add32(entry.mode << 16);
        directory.add32(std::uint32_t(entry.offset));
        directory.add(entry.name);
    }
    const std::uint64_t centralSize = std::uint64_t(directory.bytes().size());
    checkFits(centralSize, limits, files.last());
    directory.add32(endRecordSignature);
    directory.add16(0);
    directory.add16(0);
    directory.add16(std::uint16_t(count));
    directory.add16(std::uint16_t(count));
    directory.add32(std::uint32_t(centralSize));
    directory.add32(std::uint32_t(centralOffset));
    directory.add16(0);
    archive.write(directory.bytes());
    archive.close();
}
