// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "errors/errors.h"

class QIODevice;

//! The sealed format (docs/sealed-format.md): the segmented AES-256-GCM of Tink's AES-GCM-HKDF
//! streaming AEAD, with HKDF-SHA256, 1 MiB ciphertext segments and a 40-byte header; what a
//! recipient's page opens with the key of the link alone.
namespace sealed {

inline constexpr int keySize = 32;
inline constexpr int saltSize = 32;
inline constexpr int noncePrefixSize = 7;
inline constexpr int nonceSize = 12;
inline constexpr int tagSize = 16;
//! The length byte, the salt and the nonce prefix.
inline constexpr int headerSize = 1 + saltSize + noncePrefixSize;
inline constexpr qint64 segmentSize = qint64(1) << 20;
//! Plaintext bytes in the first segment, which shares its room with the header, and in each other.
inline constexpr qint64 firstPlainSize = segmentSize - headerSize - tagSize;
inline constexpr qint64 plainSize = segmentSize - tagSize;
//! The nonce's 32-bit segment index.
inline constexpr qint64 maxSegments = qint64(1) << 32;

//! Thrown for a sealed file that does not open: a wrong key, or bytes changed, dropped, moved or
//! added anywhere. Its words never hold the key.
class DamagedError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! OpenSSL or the system's random source failed: nothing was sealed.
class SealingError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! A fresh key from the operating system's cryptographic generator (OpenSSL's RAND_bytes).
[[nodiscard]] QByteArray newKey();
//! The key as the link carries it: base64url without padding (43 characters).
[[nodiscard]] QString keyText(const QByteArray &key);
//! The key a link's text names; nothing unless it is 43 base64url characters of 32 bytes.
[[nodiscard]] std::optional<QByteArray> keyFromText(const QString &text);
//! What the segment key is derived with besides the key and the salt: the format's name and the
//! repository the share lives in, lower-cased as GitHub compares names.
[[nodiscard]] QByteArray associatedData(const QString &owner, const QString &repo);
//! The size of the sealed form of `plainBytes` bytes.
[[nodiscard]] qint64 sealedSize(qint64 plainBytes);
//! Where segment `index` starts in the sealed bytes, and how much plaintext it holds of a
//! plaintext of `plainBytes` in all.
[[nodiscard]] qint64 segmentStart(qint64 index);
[[nodiscard]] qint64 segmentPlainBytes(qint64 index, qint64 plainBytes);
//! How many segments the sealed form of `plainBytes` has (one at least).
[[nodiscard]] qint64 segmentCount(qint64 plainBytes);

//! Seals segments in any order: the header's random salt and nonce prefix, the derived key, one
//! AES-256-GCM encryption per segment.
class Sealer final
{
public:
    //! A fresh random salt and nonce prefix.
    Sealer(const QByteArray &key, const QByteArray &associatedData);
    //! The given salt and nonce prefix: the format's test vectors.
    Sealer(const QByteArray &key, const QByteArray &associatedData, const QByteArray &salt,
           const QByteArray &noncePrefix);
    ~Sealer();
    Sealer(const Sealer &) = delete;
    Sealer &operator=(const Sealer &) = delete;

    [[nodiscard]] const QByteArray &header() const { return m_header; }
    //! Segment `index` of the sealed bytes: `plain` encrypted, then its tag.
    [[nodiscard]] QByteArray sealSegment(qint64 index, const QByteArray &plain, bool last) const;

    //! All of `plain` sealed at once: small files and tests.
    [[nodiscard]] QByteArray seal(const QByteArray &plain) const;

private:
    struct Cipher;
    QByteArray m_header;
    std::unique_ptr<Cipher> m_cipher;
};

//! Opens sealed bytes as they arrive, segment by segment, handing each segment's plaintext on only
//! once its tag has been checked. DamagedError for a wrong key or any change to the bytes,
//! truncation included (the last segment carries a flag of its own).
class Opener final
{
public:
    using Sink = std::function<void(const QByteArray &plain)>;

    Opener(const QByteArray &key, const QByteArray &associatedData, Sink sink);
    ~Opener();
    Opener(const Opener &) = delete;
    Opener &operator=(const Opener &) = delete;

    //! The next sealed bytes.
    void feed(const QByteArray &bytes);
    //! The end of the sealed bytes: opens the last segment.
    void finish();

    //! All of `sealed` opened at once.
    [[nodiscard]] static QByteArray open(const QByteArray &sealed, const QByteArray &key,
                                         const QByteArray &associatedData);

private:
    void openSegment(const QByteArray &segment, bool last);

    QByteArray m_key;
    QByteArray m_associatedData;
    Sink m_sink;
    std::unique_ptr<Sealer> m_sealer;
    struct Cipher;
    std::unique_ptr<Cipher> m_cipher;
    QByteArray m_pending;
    qint64 m_index = 0;
    bool m_finished = false;
};

//! What a recipient learns before saving, sealed in front of the archive: the file's name, size
//! and type, when it was shared and when its link stops working.
struct Manifest
{
    QString name;
    qint64 size = 0;
    QString type = QStringLiteral("application/zip");
    QDateTime time;
    std::optional<QDateTime> expiry;

    //! A 4-byte big-endian length, then the manifest as compact UTF-8 JSON.
    [[nodiscard]] QByteArray encode() const;
    //! The manifest at the start of `plain`, and where the file's bytes start; nothing when there
    //! is none.
    [[nodiscard]] static std::optional<std::pair<Manifest, qint64>> decode(const QByteArray &plain);
    //! The largest manifest a page reads.
    static constexpr qint64 maxBytes = 16 * 1024;
};

//! The sealed form of a manifest followed by a file, read as a request body: random access, one
//! segment sealed at a time, so neither the file nor its sealed form is ever held whole. Made and
//! read on the network thread.
[[nodiscard]] std::unique_ptr<QIODevice> sealedBody(const QByteArray &key, const QByteArray &associatedData,
                                                    const QByteArray &manifestBlock, const QString &filePath);

} // namespace sealed
