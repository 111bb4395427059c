// Running out of memory at each allocation of the tag generation in turn, through a replaced
// global operator new that fails the Nth allocation from the moment it is armed.
#include "support/files.h"
#include "tag/run_outcome.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {

long allocationsBeforeFailure = -1; // -1: never fail
bool allocationFailed = false;

} // namespace

void* operator new(std::size_t size)
{
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) {
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

namespace {

namespace fs = std::filesystem;
using testing_files::fileContent;
using testing_files::openDescriptorCount;
using testing_files::writeFileContent;

TEST(OutOfMemory, FailsTheFileStepQuietlyOrStopsBeforeAnyFileIsTouched)
{
    // runTagGeneration writes beside the running executable: this test's.
    const fs::path tagFile = fs::read_symlink("/proc/self/exe").parent_path() / "tag.txt";
    int absorbed = 0;
    int escaped = 0;
    for (long failAt = 0;; ++failAt) {
        writeFileContent(tagFile, "old\r\n");
        runOutcome = {};
        const long descriptorsBefore = openDescriptorCount();
        allocationFailed = false;

        allocationsBeforeFailure = failAt;
        bool escapedHere = false;
        try {
            runTagGeneration();
        } catch (const std::bad_alloc&) {
            escapedHere = true;
        }
        allocationsBeforeFailure = -1;

        EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << "allocation " << failAt;
        if (!allocationFailed) {
            // Every allocation has had its turn: this run went through.
            EXPECT_TRUE(runOutcome.tagSaved);
            EXPECT_EQ(fileContent(tagFile), runOutcome.tagText + "\r\n");
            break;
        }
        // A failure in composing the line stops the run; one in the file step is absorbed. Either
        // way the old file is as it was.
        (escapedHere ? escaped : absorbed) += 1;
        EXPECT_FALSE(runOutcome.tagSaved) << "allocation " << failAt;
        EXPECT_EQ(fileContent(tagFile), "old\r\n") << "allocation " << failAt;
    }
    fs::remove(tagFile);
    EXPECT_GE(escaped, 1);
    EXPECT_GE(absorbed, 2); // the executable's name and the file's content at least
}

} // namespace
