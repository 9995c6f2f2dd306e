/*
 * Prints each non-null process's report to stderr under a heading, then copies the test's whole
 * log folder recursively to the kept path, overwriting files already there, and says where.
 */
#include "FailureReport.h"

#include <iostream>

namespace e2e
{
    void reportFailedTest (const std::vector<testsupport::Process*>& processes, const std::filesystem::path& logDirectory,
                           const std::filesystem::path& kept)
    {
        std::cerr << "==== output of the processes this test started\n";

        for (auto* process : processes)
            if (process != nullptr)
                std::cerr << process->report();

        // Copy errors land here instead of throwing, so teardown goes on and the closing line is
        // printed either way.
        std::error_code ignored;
        std::filesystem::copy (logDirectory, kept,
                               std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                               ignored);
        std::cerr << "==== logs kept in " << kept.string() << "\n";
    }
}
