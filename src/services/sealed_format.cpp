// SPDX-License-Identifier: MIT
#include "services/sealed_format.h"

#include <algorithm>

#include <QFile>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <QMessageAuthenticationCode>

// windows.h first: bcrypt.h needs what it declares.
#include <windows.h>

#include <bcrypt.h>
#else
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#endif

#include "errors/errors.h"

namespace sealed {

namespace {

const auto *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

#ifdef Q_OS_WIN

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), ULONG(count),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw SealingError(QStringLiteral("The system's random source gave no key: nothing was sealed."));
    return bytes;
}

void cleanse(QByteArray &secret)
{
    ::SecureZeroMemory(secret.data(), size_t(secret.size()));
}

//! HKDF-SHA256(ikm = key, salt, info = associated data), 32 bytes: one HMAC to extract, one to
//! expand, since the key is one hash long.
QByteArray deriveKey(const QByteArray &key, const QByteArray &salt, const QByteArray &info)
{
    QByteArray pseudoRandomKey = QMessageAuthenticationCode::hash(key, salt, QCryptographicHash::Sha256);
    QByteArray derived =
        QMessageAuthenticationCode::hash(info + char(1), pseudoRandomKey, QCryptographicHash::Sha256);
    cleanse(pseudoRandomKey);
    return derived;
}

//! AES-256-GCM under one key, through CNG.
class Gcm final
{
public:
    Gcm() = default;
    Gcm(const Gcm &) = delete;
    Gcm &operator=(const Gcm &) = delete;
    ~Gcm() { reset(); }

    [[nodiscard]] bool setKey(const QByteArray &key)
    {
        reset();
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)))
            return false;
        auto *mode = const_cast<wchar_t *>(BCRYPT_CHAIN_MODE_GCM);
        return BCRYPT_SUCCESS(::BCryptSetProperty(m_algorithm, BCRYPT_CHAINING_MODE,
                                                  reinterpret_cast<PUCHAR>(mode),
                                                  ULONG(sizeof(BCRYPT_CHAIN_MODE_GCM)), 0)) &&
               BCRYPT_SUCCESS(::BCryptGenerateSymmetricKey(
                   m_algorithm, &m_key, nullptr, 0, const_cast<PUCHAR>(bytesOf(key)), ULONG(key.size()), 0));
    }

    //! `plain` sealed, its tag after it.
    [[nodiscard]] bool seal(const QByteArray &nonce, const QByteArray &plain, QByteArray &out) const
    {
        out = QByteArray(plain.size() + tagSize, Qt::Uninitialized);
        auto *target = reinterpret_cast<PUCHAR>(out.data());
        BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
        BCRYPT_INIT_AUTH_MODE_INFO(info);
        info.pbNonce = const_cast<PUCHAR>(bytesOf(nonce));
        info.cbNonce = ULONG(nonce.size());
        info.pbTag = target + plain.size();
        info.cbTag = tagSize;
        ULONG written = 0;
        return m_key &&
               BCRYPT_SUCCESS(::BCryptEncrypt(m_key, const_cast<PUCHAR>(bytesOf(plain)), ULONG(plain.size()),
                                              &info, nullptr, 0, target, ULONG(plain.size()), &written, 0)) &&
               written == ULONG(plain.size());
    }

    //! The plain text of `segment` (sealed bytes, then the tag); false when the tag does not match.
    [[nodiscard]] bool open(const QByteArray &nonce, const QByteArray &segment, QByteArray &plain) const
    {
        const qsizetype length = segment.size() - tagSize;
        plain = QByteArray(length, Qt::Uninitialized);
        BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
        BCRYPT_INIT_AUTH_MODE_INFO(info);
        info.pbNonce = const_cast<PUCHAR>(bytesOf(nonce));
        info.cbNonce = ULONG(nonce.size());
        info.pbTag = const_cast<PUCHAR>(bytesOf(segment) + length);
        info.cbTag = tagSize;
        ULONG written = 0;
        return m_key &&
               BCRYPT_SUCCESS(::BCryptDecrypt(m_key, const_cast<PUCHAR>(bytesOf(segment)), ULONG(length),
                                              &info, nullptr, 0, reinterpret_cast<PUCHAR>(plain.data()),
                                              ULONG(length), &written, 0)) &&
               written == ULONG(length);
    }

private:
    void reset()
    {
        if (m_key)
            ::BCryptDestroyKey(m_key);
        if (m_algorithm)
            ::BCryptCloseAlgorithmProvider(m_algorithm, 0);
        m_key = nullptr;
        m_algorithm = nullptr;
    }

    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_KEY_HANDLE m_key = nullptr;
};

#else

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw SealingError(QStringLiteral("The system's random source gave no key: nothing was sealed."));
    return bytes;
}

void cleanse(QByteArray &secret)
{
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
}

//! HKDF-SHA256(ikm = key, salt, info = associated data), 32 bytes.
QByteArray deriveKey(const QByteArray &key, const QByteArray &salt, const QByteArray &info)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX *context = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    if (!context)
        throw SealingError(QStringLiteral("OpenSSL has no HKDF: nothing was sealed."));
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(key.constData()),
                                          size_t(key.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.constData()),
                                          size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.constData()),
                                          size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray derived(keySize, Qt::Uninitialized);
    const int done =
        EVP_KDF_derive(context, reinterpret_cast<unsigned char *>(derived.data()), size_t(keySize), params);
    EVP_KDF_CTX_free(context);
    if (done != 1)
        throw SealingError(QStringLiteral("OpenSSL could not derive the segment key: nothing was sealed."));
    return derived;
}

#endif

QByteArray nonceFor(const QByteArray &prefix, qint64 index, bool last)
{
    QByteArray nonce = prefix;
    nonce.resize(nonceSize);
    qToBigEndian(quint32(index), nonce.data() + noncePrefixSize);
    nonce[nonceSize - 1] = last ? char(1) : char(0);
    return nonce;
}

} // namespace

// ---- Sizes ----

qint64 segmentCount(qint64 plainBytes)
{
    if (plainBytes <= firstPlainSize)
        return 1;
    return 1 + (plainBytes - firstPlainSize + plainSize - 1) / plainSize;
}

qint64 segmentStart(qint64 index)
{
    return index == 0 ? headerSize : segmentSize * index;
}

qint64 segmentPlainBytes(qint64 index, qint64 plainBytes)
{
    const qint64 start = index == 0 ? 0 : firstPlainSize + (index - 1) * plainSize;
    const qint64 room = index == 0 ? firstPlainSize : plainSize;
    return std::clamp<qint64>(plainBytes - start, 0, room);
}

qint64 sealedSize(qint64 plainBytes)
{
    return headerSize + plainBytes + segmentCount(plainBytes) * tagSize;
}

// ---- Keys ----

QByteArray newKey()
{
    return randomBytes(keySize);
}

QString keyText(const QByteArray &key)
{
    return QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> keyFromText(const QString &text)
{
    if (text.size() != 43)
        return std::nullopt;
    for (const QChar c : text) {
        const bool urlSafe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!urlSafe)
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != keySize || keyText(decoded.decoded) != text)
        return std::nullopt;
    return decoded.decoded;
}

QByteArray associatedData(const QString &owner, const QString &repo)
{
    return QByteArrayLiteral("velmo sealed share v1 ") + owner.toLower().toUtf8() + '/' +
           repo.toLower().toUtf8();
}

// ---- Sealing ----

namespace {

//! What sealing and opening both hold: the segment key and nonce prefix derived from the header,
//! and the cipher's state; the key is wiped when it goes.
struct SegmentCipher
{
    QByteArray derivedKey;
    QByteArray noncePrefix;
#ifdef Q_OS_WIN
    Gcm gcm;
    ~SegmentCipher()
    {
        cleanse(derivedKey);
    }
#else
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    ~SegmentCipher()
    {
        EVP_CIPHER_CTX_free(context);
        cleanse(derivedKey);
    }
#endif
};

} // namespace

struct Sealer::Cipher : SegmentCipher
{
};

Sealer::Sealer(const QByteArray &key, const QByteArray &associatedData)
    : Sealer(key, associatedData, randomBytes(saltSize), randomBytes(noncePrefixSize))
{
}

Sealer::Sealer(const QByteArray &key, const QByteArray &associatedData, const QByteArray &salt,
               const QByteArray &noncePrefix)
    : m_cipher(std::make_unique<Cipher>())
{
    if (key.size() != keySize || salt.size() != saltSize || noncePrefix.size() != noncePrefixSize)
        throw ArgumentError(
            QStringLiteral("A sealed file needs a 32-byte key, salt and a 7-byte nonce prefix."));
#ifndef Q_OS_WIN
    if (!m_cipher->context)
        throw SealingError(QStringLiteral("OpenSSL could not make a cipher: nothing was sealed."));
#endif
    m_header = QByteArray(1, char(headerSize)) + salt + noncePrefix;
    m_cipher->derivedKey = deriveKey(key, salt, associatedData);
    m_cipher->noncePrefix = noncePrefix;
#ifdef Q_OS_WIN
    if (!m_cipher->gcm.setKey(m_cipher->derivedKey))
        throw SealingError(QStringLiteral("Windows could not make a cipher: nothing was sealed."));
#endif
}

Sealer::~Sealer() = default;

QByteArray Sealer::sealSegment(qint64 index, const QByteArray &plain, bool last) const
{
    if (index < 0 || index >= maxSegments)
        throw ArgumentError(QStringLiteral("A sealed file has at most 2^32 segments."));
    const QByteArray nonce = nonceFor(m_cipher->noncePrefix, index, last);
#ifdef Q_OS_WIN
    QByteArray out;
    if (!m_cipher->gcm.seal(nonce, plain, out))
        throw SealingError(QStringLiteral("Windows could not seal a segment."));
#else
    EVP_CIPHER_CTX *context = m_cipher->context;
    QByteArray out(plain.size() + tagSize, Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int tail = 0;
    const bool sealed =
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, bytesOf(m_cipher->derivedKey),
                           bytesOf(nonce)) == 1 &&
        EVP_EncryptUpdate(context, target, &written, bytesOf(plain), int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context, target + written, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, tagSize, target + plain.size()) == 1;
    if (!sealed || written + tail != plain.size())
        throw SealingError(QStringLiteral("OpenSSL could not seal a segment."));
#endif
    return out;
}

QByteArray Sealer::seal(const QByteArray &plain) const
{
    QByteArray out = m_header;
    const qint64 count = segmentCount(plain.size());
    qint64 from = 0;
    for (qint64 index = 0; index < count; ++index) {
        const qint64 length = segmentPlainBytes(index, plain.size());
        out += sealSegment(index, plain.mid(from, length), index == count - 1);
        from += length;
    }
    return out;
}

// ---- Opening ----

struct Opener::Cipher : SegmentCipher
{
};

Opener::Opener(const QByteArray &key, const QByteArray &associatedData, Sink sink)
    : m_key(key), m_associatedData(associatedData), m_sink(std::move(sink))
{
    if (key.size() != keySize)
        throw ArgumentError(QStringLiteral("A sealed file opens with a 32-byte key."));
}

Opener::~Opener()
{
    cleanse(m_key);
}

void Opener::feed(const QByteArray &bytes)
{
    if (m_finished)
        throw DamagedError(QStringLiteral("bytes after the end of the sealed file"));
    m_pending += bytes;
    if (!m_cipher) {
        if (m_pending.size() < headerSize)
            return;
        if (quint8(m_pending.at(0)) != headerSize)
            throw DamagedError(QStringLiteral("the header's length is not the format's"));
        m_cipher = std::make_unique<Cipher>();
        m_cipher->derivedKey = deriveKey(m_key, m_pending.mid(1, saltSize), m_associatedData);
        m_cipher->noncePrefix = m_pending.mid(1 + saltSize, noncePrefixSize);
#ifdef Q_OS_WIN
        if (!m_cipher->gcm.setKey(m_cipher->derivedKey))
            throw SealingError(QStringLiteral("Windows could not make a cipher."));
#endif
        m_pending.remove(0, headerSize);
    }
    // A segment is the last only when nothing follows it: one byte more tells.
    for (;;) {
        const qint64 whole = m_index == 0 ? segmentSize - headerSize : segmentSize;
        if (m_pending.size() <= whole)
            return;
        openSegment(m_pending.left(whole), false);
        m_pending.remove(0, whole);
    }
}

void Opener::finish()
{
    if (m_finished)
        return;
    if (!m_cipher)
        throw DamagedError(QStringLiteral("the sealed file is shorter than its header"));
    m_finished = true;
    openSegment(m_pending, true);
    m_pending.clear();
}

void Opener::openSegment(const QByteArray &segment, bool last)
{
    if (segment.size() < tagSize)
        throw DamagedError(QStringLiteral("a segment is shorter than its tag"));
    if (m_index >= maxSegments)
        throw DamagedError(QStringLiteral("the sealed file has more segments than its nonces can count"));
    const QByteArray nonce = nonceFor(m_cipher->noncePrefix, m_index, last);
#ifdef Q_OS_WIN
    QByteArray plain;
    const bool opened = m_cipher->gcm.open(nonce, segment, plain);
#else
    EVP_CIPHER_CTX *context = m_cipher->context;
    const qsizetype length = segment.size() - tagSize;
    QByteArray plain(length, Qt::Uninitialized);
    auto *target = reinterpret_cast<unsigned char *>(plain.data());
    int written = 0;
    int tail = 0;
    const bool opened = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, bytesOf(m_cipher->derivedKey),
                                           bytesOf(nonce)) == 1 &&
                        EVP_DecryptUpdate(context, target, &written, bytesOf(segment), int(length)) == 1 &&
                        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, tagSize,
                                            const_cast<char *>(segment.constData() + length)) == 1 &&
                        EVP_DecryptFinal_ex(context, target + written, &tail) == 1;
#endif
    if (!opened)
        throw DamagedError(QStringLiteral("a segment's tag does not match"));
    ++m_index;
    m_sink(plain);
}

QByteArray Opener::open(const QByteArray &sealed, const QByteArray &key, const QByteArray &associatedData)
{
    QByteArray plain;
    Opener opener(key, associatedData, [&plain](const QByteArray &part) { plain += part; });
    opener.feed(sealed);
    opener.finish();
    return plain;
}

// ---- The manifest ----

namespace {

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

QByteArray Manifest::encode() const
{
    QJsonObject object{
        {QStringLiteral("version"), 1},          {QStringLiteral("name"), name},
        {QStringLiteral("size"), size},          {QStringLiteral("type"), type},
        {QStringLiteral("time"), utcText(time)},
    };
    object.insert(QStringLiteral("expiry"),
                  expiry ? QJsonValue(utcText(*expiry)) : QJsonValue(QJsonValue::Null));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray block(4, Qt::Uninitialized);
    qToBigEndian(quint32(json.size()), block.data());
    return block + json;
}

std::optional<std::pair<Manifest, qint64>> Manifest::decode(const QByteArray &plain)
{
    if (plain.size() < 4)
        return std::nullopt;
    const qint64 length = qFromBigEndian<quint32>(plain.constData());
    if (length > maxBytes || plain.size() < 4 + length)
        return std::nullopt;
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(plain.mid(4, length), &problem);
    if (problem.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Manifest manifest;
    manifest.name = object.value(QLatin1String("name")).toString();
    manifest.size = object.value(QLatin1String("size")).toInteger(-1);
    manifest.type = object.value(QLatin1String("type")).toString();
    manifest.time = QDateTime::fromString(object.value(QLatin1String("time")).toString(), Qt::ISODate);
    const QJsonValue expiry = object.value(QLatin1String("expiry"));
    if (expiry.isString())
        manifest.expiry = QDateTime::fromString(expiry.toString(), Qt::ISODate);
    if (object.value(QLatin1String("version")).toInt() != 1 || manifest.name.isEmpty() || manifest.size < 0)
        return std::nullopt;
    return std::pair(manifest, 4 + length);
}

// ---- The request body ----

namespace {

//! Reads the plaintext (the manifest's block, then the file) a segment at a time and seals it on
//! demand; Qt's network layer may seek back to resend.
class SealedBodyDevice final : public QIODevice
{
public:
    SealedBodyDevice(const QByteArray &key, const QByteArray &associatedData, QByteArray manifestBlock,
                     const QString &filePath)
        : m_sealer(key, associatedData), m_block(std::move(manifestBlock)), m_file(filePath)
    {
    }

    bool open(OpenMode mode) override
    {
        if (mode != ReadOnly || !m_file.open(QIODevice::ReadOnly)) {
            setErrorString(m_file.errorString());
            return false;
        }
        m_plainBytes = m_block.size() + m_file.size();
        m_count = segmentCount(m_plainBytes);
        // Unbuffered: pos() is then where the next segment read starts.
        return QIODevice::open(mode | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return sealedSize(m_plainBytes); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        qint64 at = pos();
        while (done < maxSize && at < size()) {
            if (at < headerSize) {
                const qint64 n = std::min(maxSize - done, headerSize - at);
                std::copy_n(m_sealer.header().constData() + at, n, data + done);
                done += n;
                at += n;
                continue;
            }
            const qint64 index = at / segmentSize;
            if (!loadSegment(index))
                return done > 0 ? done : -1;
            const qint64 offset = at - segmentStart(index);
            const qint64 n = std::min(maxSize - done, m_segment.size() - offset);
            std::copy_n(m_segment.constData() + offset, n, data + done);
            done += n;
            at += n;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool loadSegment(qint64 index)
    {
        if (index == m_segmentIndex)
            return true;
        const qint64 start = index == 0 ? 0 : firstPlainSize + (index - 1) * plainSize;
        const qint64 length = segmentPlainBytes(index, m_plainBytes);
        QByteArray plain;
        plain.reserve(length);
        if (start < m_block.size())
            plain += m_block.mid(start, std::min(length, m_block.size() - start));
        const qint64 fromFile = std::max<qint64>(0, start - m_block.size());
        const qint64 fileBytes = length - plain.size();
        if (fileBytes > 0) {
            if (!m_file.seek(fromFile))
                return false;
            const QByteArray read = m_file.read(fileBytes);
            if (read.size() != fileBytes) {
                setErrorString(QStringLiteral("the archive changed while it was being sealed"));
                return false;
            }
            plain += read;
        }
        m_segment = m_sealer.sealSegment(index, plain, index == m_count - 1);
        m_segmentIndex = index;
        return true;
    }

    Sealer m_sealer;
    QByteArray m_block;
    QFile m_file;
    qint64 m_plainBytes = 0;
    qint64 m_count = 1;
    qint64 m_segmentIndex = -1;
    QByteArray m_segment;
};

} // namespace

std::unique_ptr<QIODevice> sealedBody(const QByteArray &key, const QByteArray &associatedData,
                                      const QByteArray &manifestBlock, const QString &filePath)
{
    return std::make_unique<SealedBodyDevice>(key, associatedData, manifestBlock, filePath);
}

} // namespace sealed
