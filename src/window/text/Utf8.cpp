#include "window/text/Utf8.h"

#include <QStringEncoder>

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Checking UTF-8 as a machine of a few states, one byte a step: where each state leads on a byte.
enum Utf8State : unsigned {
    Between,
    Last1,
    Last2,
    Last3,
    AfterE0,
    AfterED,
    AfterF0,
    AfterF4,
    Wrong,
    StateCount
};

constexpr unsigned NextUtf8State(unsigned state, unsigned byte)
{
    const bool continues = (byte & 0xC0) == 0x80;
    switch (state) {
    case Between:
        if (byte < 0x80)
            return Between;
        if (byte >= 0xC2 && byte <= 0xDF)
            return Last1;
        if (byte == 0xE0)
            return AfterE0; // A0 and up: shorter forms are overlong
        if (byte == 0xED)
            return AfterED; // below A0: above are surrogates
        if (byte >= 0xE1 && byte <= 0xEF)
            return Last2;
        if (byte == 0xF0)
            return AfterF0; // 90 and up: overlong below
        if (byte >= 0xF1 && byte <= 0xF3)
            return Last3;
        if (byte == 0xF4)
            return AfterF4; // up to 8F: U+10FFFF
        return Wrong;
    case Last1:
        return continues ? Between : Wrong;
    case Last2:
        return continues ? Last1 : Wrong;
    case Last3:
        return continues ? Last2 : Wrong;
    case AfterE0:
        return byte >= 0xA0 && byte <= 0xBF ? Last1 : Wrong;
    case AfterED:
        return byte >= 0x80 && byte <= 0x9F ? Last1 : Wrong;
    case AfterF0:
        return byte >= 0x90 && byte <= 0xBF ? Last2 : Wrong;
    case AfterF4:
        return byte >= 0x80 && byte <= 0x8F ? Last2 : Wrong;
    default:
        return Wrong;
    }
}

// For each byte, every state's next one in six bits at six times the state's number, the state itself
// kept as that shift: a step is a shift of the byte's entry, with nothing to wait for but the state.
constexpr std::array<std::uint64_t, 256> Utf8Steps = [] {
    std::array<std::uint64_t, 256> steps{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned state = 0; state < StateCount; ++state)
            steps[byte] |= std::uint64_t{NextUtf8State(state, byte) * 6} << (state * 6);
    return steps;
}();

void AppendCode(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendCode(QString& out, char32_t code)
{
    if (code < 0x10000) {
        out += QChar(static_cast<char16_t>(code));
    } else {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    }
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::optional<std::size_t> Utf8Size(QStringView text) noexcept
{
    std::size_t size = 0;
    const qsizetype units = text.size();
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            ++size;
        } else if (unit < 0x800) {
            size += 2;
        } else if (!QChar::isSurrogate(unit)) {
            size += 3;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < units &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return size;
}

std::string ToUtf8(QStringView text)
{
    if (const auto size = Utf8Size(text)) {
        // No lone surrogate: Qt's own encoder writes the same bytes, much faster.
        std::string out(*size, '\0');
        QStringEncoder encoder(QStringEncoder::Utf8);
        encoder.appendToBuffer(out.data(), text);
        return out;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendCode(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            AppendCode(out, unit);
        }
    }
    return out;
}

QString FromUtf8(std::string_view text)
{
    // Only a lead byte 0xED can start a lone surrogate's code; without one, Qt's own (faster) decoder
    // reads the text the same way, replacement characters included.
    if (text.empty())
        return {};
    if (std::memchr(text.data(), 0xED, text.size()) == nullptr)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out += QChar(lead);
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool whole = length != 0 && lead < 0xF5 && i + length <= size;
        char32_t code = length == 0 ? 0 : lead & (0x7F >> length);
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = IsContinuation(bytes[i + k]);
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms and codes past U+10FFFF are not text.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!whole || code < smallest[length] || code > 0x10FFFF) {
            out += QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        AppendCode(out, code);
        i += length;
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
#define BOOKLIST_AVX2 __attribute__((target("avx2")))

namespace {

// Checking UTF-8 32 bytes at a time: each byte with the one before it, each pair looked up by the
// first byte's two halves and the second byte's high half in three tables of 16. Every way a pair can
// be wrong is a bit; a pair is wrong when all three lookups have a bit in common. The third and
// fourth bytes of a character are the only continuations a continuation may follow.
constexpr std::uint8_t TooShort = 1 << 0;         // a lead byte, then no continuation
constexpr std::uint8_t TooLong = 1 << 1;          // ASCII, then a continuation
constexpr std::uint8_t Overlong3 = 1 << 2;        // E0, then 80..9F
constexpr std::uint8_t TooLarge = 1 << 3;         // F4, then 90..BF; or F5 and up
constexpr std::uint8_t Surrogate = 1 << 4;        // ED, then A0..BF
constexpr std::uint8_t Overlong2 = 1 << 5;        // C0 or C1
constexpr std::uint8_t TooLarge1000 = 1 << 6;     // F5 and up, then 80..8F
constexpr std::uint8_t Overlong4 = 1 << 6;        // F0, then 80..8F
constexpr std::uint8_t TwoContinuations = 1 << 7; // a continuation, then another
constexpr std::uint8_t Carry = TooShort | TooLong | TwoContinuations;

BOOKLIST_AVX2 inline __m256i Table(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2, std::uint8_t t3,
                                   std::uint8_t t4, std::uint8_t t5, std::uint8_t t6, std::uint8_t t7,
                                   std::uint8_t t8, std::uint8_t t9, std::uint8_t t10, std::uint8_t t11,
                                   std::uint8_t t12, std::uint8_t t13, std::uint8_t t14, std::uint8_t t15)
{
    const auto c = [](std::uint8_t value) { return static_cast<char>(value); };
    // The same table in both halves: a lookup works within each half of 16 bytes.
    return _mm256_setr_epi8(c(t0), c(t1), c(t2), c(t3), c(t4), c(t5), c(t6), c(t7), c(t8), c(t9), c(t10),
                            c(t11), c(t12), c(t13), c(t14), c(t15), c(t0), c(t1), c(t2), c(t3), c(t4), c(t5),
                            c(t6), c(t7), c(t8), c(t9), c(t10), c(t11), c(t12), c(t13), c(t14), c(t15));
}

// The 32 bytes that end `count` bytes before the end of `input`, the ones before it from `previous`.
template <int Count> BOOKLIST_AVX2 inline __m256i Before(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - Count);
}

class Utf8Blocks {
public:
    BOOKLIST_AVX2 Utf8Blocks()
        : firstHigh_(Table(TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong,
                           TwoContinuations, TwoContinuations, TwoContinuations, TwoContinuations,
                           TooShort | Overlong2, TooShort, TooShort | Overlong3 | Surrogate,
                           TooShort | TooLarge | TooLarge1000 | Overlong4)),
          firstLow_(Table(Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry,
                          Carry | TooLarge, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                          Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                          Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                          Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                          Carry | TooLarge | TooLarge1000 | Surrogate, Carry | TooLarge | TooLarge1000,
                          Carry | TooLarge | TooLarge1000)),
          secondHigh_(Table(TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
                            TooLong | Overlong2 | TwoContinuations | Overlong3 | TooLarge1000 | Overlong4,
                            TooLong | Overlong2 | TwoContinuations | Overlong3 | TooLarge,
                            TooLong | Overlong2 | TwoContinuations | Surrogate | TooLarge,
                            TooLong | Overlong2 | TwoContinuations | Surrogate | TooLarge, TooShort, TooShort,
                            TooShort, TooShort)),
          // A lead byte this near the end of a block: its character goes on in the next one.
          unfinished_(_mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                       static_cast<char>(0xC0 - 1)))
    {
    }

    BOOKLIST_AVX2 void add(__m256i input)
    {
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: only a character the block before left unfinished can be wrong.
            errors_ = _mm256_or_si256(errors_, unfinishedAtEnd_);
            unfinishedAtEnd_ = _mm256_setzero_si256();
            previous_ = input;
            return;
        }
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i first = Before<1>(input, previous_);
        const __m256i pairs = _mm256_and_si256(
            _mm256_and_si256(
                _mm256_shuffle_epi8(firstHigh_, _mm256_and_si256(_mm256_srli_epi16(first, 4), nibble)),
                _mm256_shuffle_epi8(firstLow_, _mm256_and_si256(first, nibble))),
            _mm256_shuffle_epi8(secondHigh_, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
        // Where a third or fourth byte must be: two bytes after E0 and up, three after F0 and up.
        const __m256i third = _mm256_subs_epu8(Before<2>(input, previous_), _mm256_set1_epi8(0xE0 - 0x80));
        const __m256i fourth =
            _mm256_subs_epu8(Before<3>(input, previous_), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
        const __m256i mustContinue =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
        errors_ = _mm256_or_si256(errors_, _mm256_xor_si256(mustContinue, pairs));
        unfinishedAtEnd_ = _mm256_subs_epu8(input, unfinished_);
        previous_ = input;
    }

    BOOKLIST_AVX2 bool valid() const
    {
        const __m256i errors = _mm256_or_si256(errors_, unfinishedAtEnd_);
        return _mm256_testz_si256(errors, errors) != 0;
    }

private:
    __m256i firstHigh_, firstLow_, secondHigh_, unfinished_;
    __m256i previous_ = _mm256_setzero_si256();
    __m256i errors_ = _mm256_setzero_si256();
    __m256i unfinishedAtEnd_ = _mm256_setzero_si256();
};

BOOKLIST_AVX2 bool IsUtf8Avx2(std::string_view bytes) noexcept
{
    Utf8Blocks blocks;
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32)
        blocks.add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + at)));
    if (at < bytes.size()) {
        // The rest, then ASCII nulls: a character cut short at the end is followed by one.
        char last[32] = {};
        std::memcpy(last, bytes.data() + at, bytes.size() - at);
        blocks.add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(last)));
    }
    return blocks.valid();
}

} // namespace
#endif

bool IsUtf8(std::string_view bytes) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // Short texts, such as a cell's, are checked a byte at a time, with nothing to set up.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (bytes.size() >= 64 && avx2)
        return IsUtf8Avx2(bytes);
#endif
    return IsUtf8Bytewise(bytes);
}

bool IsUtf8Bytewise(std::string_view bytes) noexcept
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    std::uint64_t state = 0; // Between characters
    // Eight bytes at a time: skipped at once when they are ASCII between characters, else stepped
    // through one by one with no branch on what they are.
    while (end - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        if (state == 0 && (word & 0x8080808080808080ULL) == 0) {
            at += 8;
            continue;
        }
        // Only the low six bits are the state: the mask on the shift's count costs nothing on x86,
        // where a shift takes only those bits of its count, so a step waits on one shift alone.
        for (int i = 0; i < 8; ++i)
            state = Utf8Steps[at[i]] >> (state & 63);
        state &= 63;
        at += 8;
    }
    for (; at < end; ++at)
        state = Utf8Steps[*at] >> (state & 63);
    return (state & 63) == 0;
}

std::size_t Utf16Length(std::string_view utf8) noexcept
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
    }
    return units;
}
