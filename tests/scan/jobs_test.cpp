// The scanner's default jobs and its choice of opens, by the processors.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/tool_io.h"
#include "scan/scan_jobs.h"
#include "scan/scan_run.h"

namespace {

TEST(JobsTest, TheDefaultFollowsTheProcessorsAndTheOpens) {
    struct Case {
        std::size_t processors;
        bool past_table;
        std::size_t jobs;
    };
    const std::vector<Case> cases = {
        // Few processors: 4 jobs, with the ordinary opens either way.
        {1, true, 4},
        {2, true, 4},
        {2, false, 4},
        {4, true, 4},
        {6, true, 4},
        // More, past the table: the workers that fit beside the walk and
        // its listers (one for four workers, and one more).
        {8, true, 5},
        {15, true, 11},
        {16, true, 11},
        {17, true, 12},
        {64, true, 50},
        // With the ordinary opens only: up to the knee.
        {8, false, 5},
        {15, false, 6},
        {64, false, 6},
        // A count of 0 from the system counts as 1.
        {0, true, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexa::DefaultJobs(c.processors, c.past_table), c.jobs)
            << c.processors << " processors" << (c.past_table ? ", past the table" : "");
    }
}

TEST(JobsTest, OnlyManyWorkersRunningAtOnceOpenPastTheTable) {
    EXPECT_FALSE(vexa::OpensPastTable(1, 15));
    EXPECT_FALSE(vexa::OpensPastTable(4, 15));
    EXPECT_TRUE(vexa::OpensPastTable(5, 15));
    EXPECT_TRUE(vexa::OpensPastTable(256, 15));
    // More jobs than processors do not run at once.
    EXPECT_FALSE(vexa::OpensPastTable(15, 2));
    EXPECT_FALSE(vexa::OpensPastTable(15, 4));
    EXPECT_TRUE(vexa::OpensPastTable(15, 5));
}

TEST(JobsTest, AListerForFourWorkersAndOneMore) {
    EXPECT_EQ(vexa::ListersFor(1), 1u);
    EXPECT_EQ(vexa::ListersFor(3), 1u);
    EXPECT_EQ(vexa::ListersFor(4), 2u);
    EXPECT_EQ(vexa::ListersFor(15), 4u);
}

// Asked for or by default, the jobs are bounded in one place.
TEST(JobsTest, JobsAreBoundedToTheMost) {
    EXPECT_EQ(vexa::BoundedJobs(1), 1u);
    EXPECT_EQ(vexa::BoundedJobs(vexa::kMaxJobs), vexa::kMaxJobs);
    EXPECT_EQ(vexa::BoundedJobs(vexa::kMaxJobs + 1), vexa::kMaxJobs);
    EXPECT_EQ(vexa::BoundedJobs(999999), vexa::kMaxJobs);
    EXPECT_LE(vexa::BoundedJobs(vexa::DefaultJobs(1u << 16, true)), vexa::kMaxJobs);
}

TEST(JobsTest, TheProcessorsToRunOnAreSome) {
    const std::size_t processors = vexa::ProcessorsToRunOn();
    EXPECT_GE(processors, 1u);
    EXPECT_LE(processors, 1u << 16);
}

}  // namespace
