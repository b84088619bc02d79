// SPDX-License-Identifier: MIT
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QTest>

#include <libdeflate.h>

#include "archive/deflate_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lets a unique_ptr own the C handle, so the compressor is freed on each way out of a function,
// also when a vector allocation throws.
struct CompressorDeleter
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

// Returns one complete raw Deflate stream whose last block is marked final. The buffer is sized by
// the library's worst-case bound for this input, so compression can't run out of room, and is cut
// to the real size afterwards.
Bytes compress(const Bytes &input, int level)
{
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(level));
    Bytes out(libdeflate_deflate_compress_bound(compressor.get(), input.size()) + deflate_stream::joinSlack);
    // The capacity passed leaves out the slack, so the compressor can't write into those bytes.
    const size_t size = libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), out.data(),
                                                    out.size() - deflate_stream::joinSlack);
    out.resize(size);
    return out;
}

// The whole of a raw Deflate stream decompressed, or nothing when it is not exactly `expected` long.
std::optional<Bytes> decompress(const Bytes &stream, size_t expected)
{
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    // The spare byte exposes output that is too long: one byte extra gives produced == expected +
    // 1, and anything longer fails for lack of space. It also keeps the buffer non-empty when
    // expected is 0.
    Bytes out(expected + 1);
    size_t in = 0;
    size_t produced = 0;
    // The decompressor stops after the first final block it meets. Comparing the consumed bytes
    // with the stream size therefore catches a joined piece that is still marked final, as well as
    // trailing bytes.
    if (libdeflate_deflate_decompress_ex(decompressor.get(), stream.data(), stream.size(), out.data(),
                                         out.size(), &in, &produced) != LIBDEFLATE_SUCCESS ||
        in != stream.size() || produced != expected)
        return std::nullopt;
    out.resize(produced);
    return out;
}

// Makes one random input. About one in five is 0 to 39 bytes long, so empty input occurs too; the
// rest are 100 to 90099 bytes. The three kinds of content push the compressor towards different
// block types.
Bytes piece(std::mt19937_64 &rng)
{
    static const char words[] = "the quick brown fox jumps over the lazy dog and then some more words";
    const size_t length = rng() % 5 == 0 ? rng() % 40 : 100 + rng() % 90000;
    Bytes bytes(length);
    switch (rng() % 3) {
    case 0:
        // Text with jitter: repetitive enough to compress, but not a plain cycle. The - 1 keeps
        // the terminating zero out.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = std::uint8_t(words[(i * 7 + rng() % 3) % (sizeof words - 1)]);
        break;
    case 1:
        // Random bytes don't compress, which is what leads to stored blocks.
        for (auto &b : bytes)
            b = std::uint8_t(rng());
        break;
    default:
        // Runs of 512 equal bytes; at the longest length the value reaches 175, so it never wraps.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = std::uint8_t(i / 512);
    }
    return bytes;
}

} // namespace

//! Joining separately compressed Deflate streams into one: what a decompressor reads back, wherever
//! a stream's final block ends, and streams that are not Deflate.
class TestDeflateStream final : public QObject
{
    Q_OBJECT

private slots:
    void joinedStreamsDecompressAsTheirInputsInOrder()
    {
        // The fixed seed gives the same inputs on every run. Adding, removing or reordering a
        // draw, here or in piece(), changes all later ones and can upset the coverage checks at
        // the end.
        std::mt19937_64 rng(2024);
        std::set<unsigned> endBits;
        std::set<bool> storedEnds;
        for (int round = 0; round < 40; ++round) {
            const int count = 1 + int(rng() % 6);
            Bytes joined;
            Bytes expected;
            for (int i = 0; i < count; ++i) {
                const Bytes input = piece(rng);
                Bytes stream = compress(input, 1 + int(rng() % 12));
                // The last stream stays as compressed, because its final block has to end the
                // joined stream. With a count of 1 nothing is altered.
                if (i + 1 < count) {
                    const deflate_stream::FinalBlock end =
                        deflate_stream::findFinalBlock(stream.data(), stream.size());
                    endBits.insert(unsigned(end.endBit % 8));
                    storedEnds.insert(end.stored);
                    const size_t size = stream.size();
                    // makeJoinable gets the old size but works in a buffer longer by joinSlack;
                    // its result becomes the new length. The streams are then appended as whole
                    // bytes, with no bit shifting.
                    stream.resize(size + deflate_stream::joinSlack);
                    stream.resize(deflate_stream::makeJoinable(stream.data(), size));
                }
                joined.insert(joined.end(), stream.begin(), stream.end());
                expected.insert(expected.end(), input.begin(), input.end());
            }
            const std::optional<Bytes> back = decompress(joined, expected.size());
            QVERIFY2(back.has_value(), qPrintable(QStringLiteral("round %1 does not decompress").arg(round)));
            QVERIFY2(*back == expected,
                     qPrintable(QStringLiteral("round %1 decompresses wrongly").arg(round)));
        }
        // The rounds covered every place a final block can end in its last byte, and both kinds.
        QCOMPARE(endBits.size(), size_t(8));
        QCOMPARE(storedEnds.size(), size_t(2));
    }

    // Positions are bits from the start of the stream. The empty stored block ends at 40: its
    // header padded to one byte, then four bytes of length and complement. In the last row the
    // stored block fills 6 bytes, so the final header is at 48 and the end at 48 + 10 = 58.
    void findsTheFinalBlockOfHandMadeStreams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<quint64>("headerBit");
        QTest::addColumn<quint64>("endBit");
        QTest::addColumn<bool>("stored");
        // Final fixed-Huffman block holding only its end code: 3 header bits and 7 code bits.
        QTest::newRow("empty fixed block")
            << QByteArray::fromHex("0300") << quint64(0) << quint64(10) << false;
        QTest::newRow("empty stored block")
            << QByteArray::fromHex("010000ffff") << quint64(0) << quint64(40) << true;
        // A stored block that is not final ("x"), then the empty fixed block.
        QTest::newRow("stored then fixed") << QByteArray::fromHex("000100feff78"
                                                                  "0300")
                                           << quint64(48) << quint64(58) << false;
    }

    void findsTheFinalBlockOfHandMadeStreams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(quint64, headerBit);
        QFETCH(quint64, endBit);
        QFETCH(bool, stored);
        const auto *data = reinterpret_cast<const std::uint8_t *>(stream.constData());
        const deflate_stream::FinalBlock block = deflate_stream::findFinalBlock(data, size_t(stream.size()));
        QCOMPARE(block.headerBit, headerBit);
        QCOMPARE(block.endBit, endBit);
        QCOMPARE(block.stored, stored);
    }

    void refusesWhatIsNotACompleteStream_data()
    {
        QTest::addColumn<QByteArray>("stream");
        const Bytes text = [] {
            Bytes b;
            for (int i = 0; i < 20000; ++i)
                b.push_back(std::uint8_t("lorem ipsum dolor sit amet "[i % 27]));
            return b;
        }();
        const Bytes whole = compress(text, 6);
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("cut in half") << QByteArray(reinterpret_cast<const char *>(whole.data()),
                                                   qsizetype(whole.size() / 2));
        // 0x07 is binary 111: the final bit set, then block type 3, which Deflate reserves.
        QTest::newRow("reserved block type") << QByteArray::fromHex("07");
        // The length is 5, whose complement is 0xFFFA, but the stream holds 0xFF00.
        QTest::newRow("stored length and complement disagree") << QByteArray::fromHex("01050000ff");
        // Length 10 and its complement 0xFFF5 agree, yet only one data byte follows.
        QTest::newRow("stored block longer than the data") << QByteArray::fromHex("010a00f5ff41");
        // A valid empty stored block without the final bit, after which the data ends.
        QTest::newRow("no final block") << QByteArray::fromHex("000000ffff");
    }

    void refusesWhatIsNotACompleteStream()
    {
        QFETCH(QByteArray, stream);
        const auto *data = reinterpret_cast<const std::uint8_t *>(stream.constData());
        // An exception derived from std::runtime_error passes as well; returning normally fails
        // the row.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 (void)deflate_stream::findFinalBlock(data, size_t(stream.size())));
    }
};

QTEST_MAIN(TestDeflateStream)
#include "tst_deflate_stream.moc"
