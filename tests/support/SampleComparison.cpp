/*
 * Checks on rendered audio for gtest: finding the first non-zero sample, comparing two sample
 * ranges bit for bit, and checking that a range is all zero. Each failure comes back as an
 * AssertionResult whose message prints every offending float twice, as a decimal and as its raw
 * 32-bit pattern. That way, two values that print alike but differ in bits, such as two NaNs, can
 * still be told apart.
 */
#include "SampleComparison.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport
{
    namespace
    {
        // Copying the bytes into an integer is the well-defined way to read a float's bit pattern
        // without breaking aliasing rules.
        uint32_t bitsOf (float value) noexcept
        {
            uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits;
        }

        std::string show (float value)
        {
            char text[64];
            // %.9g gives nine significant digits, enough to tell any two distinct floats apart,
            // and the hex part shows all 32 bits padded to eight digits; 64 characters hold both.
            std::snprintf (text, sizeof (text), "%.9g (0x%08" PRIx32 ")", static_cast<double> (value), bitsOf (value));
            return text;
        }
    }

    std::optional<size_t> firstNonZero (const std::vector<float>& samples)
    {
        // The test is != 0.0f, so -0.0f counts as zero and a NaN counts as non-zero; an empty
        // vector gives nullopt.
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return i;

        return std::nullopt;
    }

    ::testing::AssertionResult samplesBitwiseEqual (const std::string& what,
                                                    const std::vector<float>& expected, size_t expectedStart,
                                                    const std::vector<float>& actual, size_t actualStart,
                                                    size_t count)
    {
        // Both ranges must fit before anything is read: with 10 expected samples, start 8 and
        // count 3 gives 11 > 10 and fails here.
        if (expectedStart + count > expected.size() || actualStart + count > actual.size())
            return ::testing::AssertionFailure()
                   << what << ": cannot compare " << count << " samples from " << expectedStart << " (expected, "
                   << expected.size() << " in all) with those from " << actualStart << " (actual, "
                   << actual.size() << " in all)";

        size_t mismatches = 0;
        std::string firstFew;

        for (size_t k = 0; k < count; ++k)
        {
            const float e = expected[expectedStart + k];
            const float a = actual[actualStart + k];

            // This compares bits, not values, so 0.0f and -0.0f differ here, while two NaNs with
            // the same bits match.
            if (bitsOf (e) != bitsOf (a))
            {
                // Every mismatch is counted, but only the first five are described; k is the
                // offset within the compared range, not an index into either vector.
                if (++mismatches <= 5)
                    firstFew += "\n  sample " + std::to_string (k) + ": expected " + show (e) + ", got " + show (a);
            }
        }

        if (mismatches == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure()
               << what << ": " << mismatches << " of " << count << " samples differ (expected from index "
               << expectedStart << ", actual from index " << actualStart << ")" << firstFew;
    }

    ::testing::AssertionResult samplesSilent (const std::string& what, const std::vector<float>& samples,
                                              size_t begin, size_t end)
    {
        // The loop stops at the vector's end, so a range reaching past it checks only the samples
        // that exist, and begin >= end passes at once; only the first loud sample is reported.
        for (size_t i = begin; i < end && i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return ::testing::AssertionFailure()
                       << what << ": sample " << i << " is " << show (samples[i]) << ", expected silence in ["
                       << begin << ", " << end << ")";

        return ::testing::AssertionSuccess();
    }
}
