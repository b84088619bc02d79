// SPDX-License-Identifier: MIT
#include "archive/deflate_stream.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace deflate_stream {
namespace {

[[noreturn]] void invalid(const char *what)
{
    throw std::runtime_error(std::string("not a valid Deflate stream: ") + what);
}

// Bits are taken from the low end of each byte first. Past the end of the data the reader supplies
// zeros, a few bytes' worth at most, so a stream cut short ends in an error rather than a loop.
class BitReader final
{
public:
    BitReader(const std::uint8_t *data, std::size_t size) : m_start(data), m_next(data), m_end(data + size) {}

    // Leaves at least 56 bits in the buffer.
    void refill()
    {
        if (m_end - m_next >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, m_next, 8);
            m_buffer |= word << m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            if (m_next < m_end)
                m_buffer |= std::uint64_t(*m_next) << m_count;
            else if (++m_padding > 16)
                invalid("it ends before its final block");
            ++m_next;
            m_count += 8;
        }
    }
    [[nodiscard]] std::uint32_t peek(unsigned n) const
    {
        return std::uint32_t(m_buffer & ((std::uint64_t(1) << n) - 1));
    }
    void skip(unsigned n)
    {
        m_buffer >>= n;
        m_count -= n;
    }
    std::uint32_t take(unsigned n)
    {
        refill();
        const std::uint32_t value = peek(n);
        skip(n);
        return value;
    }
    [[nodiscard]] std::uint64_t position() const { return std::uint64_t(m_next - m_start) * 8 - m_count; }
    [[nodiscard]] std::uint64_t limit() const { return std::uint64_t(m_end - m_start) * 8; }
    void alignToByte() { skip(m_count & 7); }
    // Only on a byte boundary.
    void skipBytes(std::uint64_t count)
    {
        const std::uint64_t target = position() + count * 8;
        if (target > limit())
            invalid("a stored block runs past the end");
        m_next = m_start + target / 8;
        m_buffer = 0;
        m_count = 0;
    }

private:
    const std::uint8_t *m_start;
    const std::uint8_t *m_next;
    const std::uint8_t *m_end;
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;
    unsigned m_padding = 0;
};

// A canonical Huffman code. Codes of up to fastBits bits, nearly all of them in practice, decode
// with one look-up; the rare longer ones bit by bit in canonical order.
class HuffmanCode final
{
public:
    static constexpr unsigned fastBits = 11;
    static constexpr unsigned maxBits = 15;

    void build(const std::uint8_t *lengths, unsigned count)
    {
        m_perLength.fill(0);
        for (unsigned s = 0; s < count; ++s)
            ++m_perLength[lengths[s]];
        m_perLength[0] = 0;
        m_empty = true;
        std::array<unsigned, maxBits + 1> offset{};
        for (unsigned len = 1; len <= maxBits; ++len) {
            offset[len] = offset[len - 1] + m_perLength[len - 1];
            if (m_perLength[len] != 0)
                m_empty = false;
        }
        for (unsigned s = 0; s < count; ++s) {
            if (lengths[s] != 0)
                m_sorted[offset[lengths[s]]++] = std::uint16_t(s);
        }
        m_fast.fill(0);
        unsigned code = 0;
        unsigned index = 0;
        for (unsigned len = 1; len <= maxBits; ++len) {
            for (unsigned k = 0; k < m_perLength[len]; ++k, ++code, ++index) {
                if (code >= (1u << len))
                    invalid("a Huffman code has too many codes of one length");
                if (len > fastBits)
                    continue;
                unsigned reversed = 0;
                for (unsigned bit = 0, c = code; bit < len; ++bit, c >>= 1)
                    reversed = (reversed << 1) | (c & 1);
                for (unsigned i = reversed; i < (1u << fastBits); i += 1u << len)
                    m_fast[i] = std::uint16_t(m_sorted[index] << 4 | len);
            }
            code <<= 1;
        }
    }

    [[nodiscard]] bool empty() const { return m_empty; }

    unsigned decode(BitReader &in) const
    {
        in.refill();
        const std::uint16_t entry = m_fast[in.peek(fastBits)];
        if ((entry & 15) != 0) {
            in.skip(entry & 15);
            return entry >> 4;
        }
        int code = 0;
        int first = 0;
        int index = 0;
        for (unsigned len = 1; len <= maxBits; ++len) {
            code |= int(in.peek(1));
            in.skip(1);
            const int count = int(m_perLength[len]);
            if (code - count < first)
                return m_sorted[std::size_t(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        invalid("a code that the block's Huffman code does not have");
    }

private:
    std::array<unsigned, maxBits + 1> m_perLength{};
    std::array<std::uint16_t, 320> m_sorted{};
    std::array<std::uint16_t, 1u << fastBits> m_fast{};
    bool m_empty = true;
};

constexpr unsigned literalLengthCodes = 288;
constexpr unsigned distanceCodes = 30;
constexpr std::array<std::uint8_t, 29> lengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distanceExtraBits{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, 19> codeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

struct Codes
{
    HuffmanCode literalLength;
    HuffmanCode distance;
    HuffmanCode codeLength;
};

void readFixedCodes(Codes &codes)
{
    std::array<std::uint8_t, literalLengthCodes + distanceCodes> lengths{};
    for (unsigned s = 0; s < literalLengthCodes; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (unsigned s = 0; s < distanceCodes; ++s)
        lengths[literalLengthCodes + s] = 5;
    codes.literalLength.build(lengths.data(), literalLengthCodes);
    codes.distance.build(lengths.data() + literalLengthCodes, distanceCodes);
}

void readDynamicCodes(BitReader &in, Codes &codes)
{
    const unsigned literals = in.take(5) + 257;
    const unsigned distances = in.take(5) + 1;
    const unsigned codeLengths = in.take(4) + 4;
    if (literals > 286 || distances > distanceCodes)
        invalid("too many codes in a block header");
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (unsigned i = 0; i < codeLengths; ++i)
        codeLengthLengths[codeLengthOrder[i]] = std::uint8_t(in.take(3));
    codes.codeLength.build(codeLengthLengths.data(), 19);
    if (codes.codeLength.empty())
        invalid("a block header without code lengths");

    std::array<std::uint8_t, 286 + distanceCodes> lengths{};
    const unsigned total = literals + distances;
    for (unsigned i = 0; i < total;) {
        const unsigned symbol = codes.codeLength.decode(in);
        if (symbol < 16) {
            lengths[i++] = std::uint8_t(symbol);
            continue;
        }
        std::uint8_t value = 0;
        unsigned repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                invalid("a repeated code length with nothing before it");
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else if (symbol == 17) {
            repeat = 3 + in.take(3);
        } else {
            repeat = 11 + in.take(7);
        }
        if (i + repeat > total)
            invalid("code lengths past the end of the header");
        while (repeat-- > 0)
            lengths[i++] = value;
    }
    codes.literalLength.build(lengths.data(), literals);
    codes.distance.build(lengths.data() + literals, distances);
}

void skipCompressedData(BitReader &in, const Codes &codes)
{
    for (;;) {
        const unsigned symbol = codes.literalLength.decode(in);
        if (symbol < 256)
            continue;
        if (symbol == 256)
            return;
        if (symbol > 285)
            invalid("a length code outside the alphabet");
        in.refill();
        in.skip(lengthExtraBits[symbol - 257]);
        if (codes.distance.empty())
            invalid("a match in a block without distance codes");
        const unsigned distance = codes.distance.decode(in);
        if (distance >= distanceCodes)
            invalid("a distance code outside the alphabet");
        in.refill();
        in.skip(distanceExtraBits[distance]);
    }
}

} // namespace

FinalBlock findFinalBlock(const std::uint8_t *data, std::size_t size)
{
    BitReader in(data, size);
    // Three tables of a few KiB: on the heap, as worker threads have small stacks.
    const auto codes = std::make_unique<Codes>();
    for (;;) {
        FinalBlock block;
        block.headerBit = in.position();
        const bool final = in.take(1) != 0;
        const unsigned type = in.take(2);
        if (type == 0) {
            in.alignToByte();
            const unsigned length = in.take(16);
            const unsigned complement = in.take(16);
            if ((length ^ 0xFFFFu) != complement)
                invalid("a stored block's length and its complement disagree");
            in.skipBytes(length);
            block.stored = true;
        } else if (type == 1 || type == 2) {
            if (type == 1)
                readFixedCodes(*codes);
            else
                readDynamicCodes(in, *codes);
            skipCompressedData(in, *codes);
        } else {
            invalid("a block of the reserved type");
        }
        if (in.position() > in.limit())
            invalid("it ends before its final block");
        if (final) {
            block.endBit = in.position();
            return block;
        }
    }
}

std::size_t makeJoinable(std::uint8_t *data, std::size_t size)
{
    const FinalBlock block = findFinalBlock(data, size);
    data[block.headerBit / 8] &= std::uint8_t(~(1u << (block.headerBit % 8)));
    std::size_t bytes = std::size_t((block.endBit + 7) / 8);
    if (block.stored)
        return bytes;
    // The empty stored block: three header bits of zero, zeros up to the byte boundary, then its
    // length 0 and the length's complement. The bits after the end are zero already when the
    // header fits into the last byte; otherwise it takes a byte of its own.
    const unsigned used = unsigned(block.endBit % 8);
    if (used != 0)
        data[bytes - 1] &= std::uint8_t((1u << used) - 1);
    if (used == 0 || used > 5)
        data[bytes++] = 0;
    for (const std::uint8_t byte : {0x00, 0x00, 0xFF, 0xFF})
        data[bytes++] = byte;
    return bytes;
}

} // namespace deflate_stream
