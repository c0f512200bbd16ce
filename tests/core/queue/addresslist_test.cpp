/*
 * Tests the address queue. AddressesIn pulls web addresses out of pasted text, AddressList holds
 * each address with its state, SaveAddressList and LoadAddressList keep the list in a file, and
 * ListRun works through the waiting entries one job at a time. ListRun is driven by hand: the test
 * calls statusChanged and jobEnded as a job would, and runs a LoopExecutor to let the run start
 * its next job.
 */
#include "core/queue/addresslist.h"
#include "core/queue/addresstext.h"
#include "core/queue/listrun.h"
#include "platform/files.h"
#include "platform/loopexecutor.h"
#include "support/coreenv.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

using Addresses = std::vector<std::string>;

TEST(AddressesIn, TheWebAddressesOfPastedTextInOrderEachOnce)
{
    const struct
    {
        const char* name;
        const char* text;
        Addresses addresses;
    } cases[] = {
        {"one", "  https://a.test/v?id=1 \n", {"https://a.test/v?id=1"}},
        {"one a line, twice, CRLF",
         "http://a.test/1\r\nhttps://b.test/2\r\n\r\nhttp://a.test/1\r\n",
         {"http://a.test/1", "https://b.test/2"}},
        {"in a sentence",
         "See https://a.test/x, and (also https://b.test/y). Or HTTP://C.test/z!",
         {"https://a.test/x", "https://b.test/y", "HTTP://C.test/z"}},
        {"brackets that belong",
         "https://a.test/wiki/Film_(1999) and https://b.test/[x]",
         {"https://a.test/wiki/Film_(1999)", "https://b.test/[x]"}},
        {"HTML from a browser",
         "<a href=\"https://a.test/watch?v=1&amp;t=2\">one</a><br><A HREF='http://b.test/2'>two</a>"
         "<img src=\"https://a.test/watch?v=1&amp;t=2\">",
         {"https://a.test/watch?v=1&t=2", "http://b.test/2"}},
        {"other schemes and words",
         "ftp://a.test/1 mailto:x@y.test xhttp://a.test/ https:// http:///x",
         {}},
        {"tabs and quotes",
         "\"https://a.test/1\"\thttps://b.test/2`",
         {"https://a.test/1", "https://b.test/2"}},
        {"nothing", "just words", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddressesIn(c.text), c.addresses);
    }
}

TEST(AddressList, EntriesComeOnceGoAndWaitAgain)
{
    AddressList list;
    // add returns how many entries it added. The duplicate and the empty string are skipped, so
    // four candidates give 2.
    EXPECT_EQ(list.add({"http://a.test/1", "http://a.test/2", "http://a.test/1", ""}), 2U);
    EXPECT_EQ(list.add({"http://a.test/2"}), 0U) << "waiting already";
    list.at(0).state = ListState::Saved;
    list.at(1).state = ListState::Failed;
    list.at(1).reason = "Error: Cant download video file.";
    // An address already Saved is added again as a new entry at index 2. nextWaiting returns it
    // and skips the Failed entry.
    EXPECT_EQ(list.add({"http://a.test/1"}), 1U) << "saved before: may be saved again";
    EXPECT_EQ(list.nextWaiting(), 2U);

    // tryFailedAgain turns the Failed entry back to Waiting and clears its reason, so index 1
    // comes first again.
    list.tryFailedAgain();
    EXPECT_EQ(list.at(1).state, ListState::Waiting);
    EXPECT_EQ(list.at(1).reason, "");
    EXPECT_EQ(list.nextWaiting(), 1U);

    list.at(2).state = ListState::Saving;
    // remove refuses the entry in Saving, and further down an index past the end.
    EXPECT_FALSE(list.remove(2)) << "the one being saved stays";
    // clearSaved drops the Saved entry at index 0, leaving a.test/2 as Waiting and a.test/1 as
    // Saving.
    list.clearSaved();
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list.at(0).address, "http://a.test/2");
    EXPECT_TRUE(list.remove(0));
    EXPECT_FALSE(list.remove(5));
    EXPECT_EQ(list.count(ListState::Saving), 1U);
}

TEST(AddressList, TheFileKeepsTheListAndASavingEntryWaitsAgain)
{
    AddressList list;
    (void)list.add({"http://a.test/1", "http://a.test/2", "http://a.test/3", "http://a.test/4"});
    list.at(0).state = ListState::Saved;
    list.at(0).title = "Caf\xC3\xA9 \"quoted\"";
    list.at(0).savedPath = "/home/u/Videos/Caf\xC3\xA9.AVI";
    list.at(1).state = ListState::Saving; // the program ended during it
    list.at(1).percent = 40;
    list.at(2).state = ListState::Failed;
    list.at(2).reason = "Error: Cant get and check video link.";

    // The list's file name is joined under a scratch folder, so the test writes nowhere else.
    const std::string path = test::ScratchFolder("addresslist") + "/" + AddressListPath("");
    ASSERT_TRUE(SaveAddressList(path, list).ok());
    const LoadedList loaded = LoadAddressList(path);
    EXPECT_EQ(loaded.setAsideAs, "");
    EXPECT_FALSE(loaded.damaged);
    ASSERT_EQ(loaded.list.size(), 4U);
    EXPECT_EQ(loaded.list.at(0).title, list.at(0).title);
    EXPECT_EQ(loaded.list.at(0).savedPath, list.at(0).savedPath);
    // An entry that was Saving when the list was written loads as Waiting with its percent reset,
    // so it is tried again. A Failed entry keeps its reason.
    EXPECT_EQ(loaded.list.at(1).state, ListState::Waiting);
    EXPECT_EQ(loaded.list.at(1).percent, 0);
    EXPECT_EQ(loaded.list.at(2).state, ListState::Failed);
    EXPECT_EQ(loaded.list.at(2).reason, list.at(2).reason);
    EXPECT_EQ(loaded.list.at(3).state, ListState::Waiting);

    EXPECT_TRUE(LoadAddressList(path + ".none").list.empty()) << "no file yet: an empty list";
}

TEST(AddressList, ADamagedFileIsSetAsideNeverWrittenOver)
{
    const std::string folder = test::ScratchFolder("damagedlist");
    const std::string path = folder + "/addresses.json";
    // None of these loads: a cut-off file, an unknown state, an unknown version, and NUL bytes.
    const std::string damaged[] = {
        "{\"version\":1,\"addresses\":[{\"address\":\"http://a.test/1\",\"sta", // cut short
        "{\"version\":1,\"addresses\":[{\"address\":\"http://a.test/1\",\"state\":\"lost\"}]}",
        "{\"version\":7,\"addresses\":[]}", std::string("\0\0\0\0", 4), // a power cut's zeros
    };
    // Earlier set-aside files stay in place, so the names run .damaged, .damaged-2, -3 and -4 as i
    // goes from 0 to 3.
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(platform::WriteWholeFile(path, damaged[i], 0600).ok());
        const LoadedList loaded = LoadAddressList(path);
        EXPECT_TRUE(loaded.list.empty());
        EXPECT_TRUE(loaded.damaged);
        const std::string aside = path + ".damaged" + (i > 0 ? "-" + std::to_string(i + 1) : "");
        EXPECT_EQ(loaded.setAsideAs, aside);
        EXPECT_EQ(platform::ReadFilePrefix(aside, 1000), damaged[i]);
        // A FileSize of -1 shows the damaged file was moved away, not left to be written over.
        EXPECT_EQ(platform::FileSize(path), -1);
    }
    // The message for a damaged list must say the file was set aside.
    EXPECT_NE(DamagedListMessage(path, path + ".damaged").find("set aside"), std::string::npos);
}

// A run through a list whose jobs end as the test says: each address in
// turn, failures recorded, a cancel or a refused Start ends it.
class ListRunTest : public ::testing::Test
{
protected:
    // m_run is declared last, so it is built after the loop, the list and the counters that its
    // constructor and callbacks use. The callbacks record each address the run starts, count
    // changes and count the run's end, and the middle slot is left null.
    ListRunTest()
        : m_run(m_loop, m_list,
                [this](const std::string& address) { m_started.push_back(address); },
                {[this] { ++m_changes; }, nullptr, [this] { ++m_overs; }})
    {
        (void)m_list.add({"http://a.test/1", "http://a.test/2", "http://a.test/3"});
    }
    // Lets the run start what it posted.
    void settle()
    {
        // Posting the quit and running the loop lets the run carry out what it posted, after which
        // the loop stops.
        m_loop.post([this] { m_loop.quit(); });
        m_loop.run();
    }
    static JobEnd ended(JobOutcome outcome, std::string message = {}, std::string path = {})
    {
        return {outcome, std::move(message), std::move(path)};
    }

    LoopExecutor m_loop;
    AddressList m_list;
    Addresses m_started;
    int m_changes = 0;
    int m_overs = 0;
    ListRun m_run;
};

TEST_F(ListRunTest, EachAddressInTurnAFailureRecordedAndTheRunGoesOn)
{
    // A second start while a run is going is refused.
    ASSERT_TRUE(m_run.start());
    EXPECT_FALSE(m_run.start()) << "one run at a time";
    EXPECT_EQ(m_started, Addresses{"http://a.test/1"});
    EXPECT_EQ(m_run.number(), 1U);
    EXPECT_EQ(m_run.total(), 3U);

    JobStatus status;
    status.title = "The previous job's";
    // A status without the Downloading step must not set the entry's title. Once the job is
    // downloading, the title and gauges.total, as the percent, are copied to the entry.
    m_run.statusChanged(status);
    EXPECT_EQ(m_list.at(0).title, "") << "no title before the lookup";
    status.step = JobStep::Downloading;
    status.title = "First";
    status.gauges.total = 30;
    m_run.statusChanged(status);
    EXPECT_EQ(m_list.at(0).title, "First");
    EXPECT_EQ(m_list.at(0).percent, 30);

    // jobEnded only posts the start of the next address, which shows up in m_started after settle.
    m_run.jobEnded(ended(JobOutcome::Saved, "", "/out/First.AVI"));
    EXPECT_EQ(m_started.size(), 1U) << "the next starts after this end, not inside it";
    settle();
    EXPECT_EQ(m_started, (Addresses{"http://a.test/1", "http://a.test/2"}));
    EXPECT_EQ(m_run.number(), 2U);
    EXPECT_EQ(m_run.total(), 3U);
    m_run.jobEnded(ended(JobOutcome::NoVideoLink, "Error: Cant get and check video link."));
    settle();
    m_run.jobEnded(ended(JobOutcome::Saved, "", "/out/Third.AVI"));
    settle();
    EXPECT_FALSE(m_run.running());
    EXPECT_EQ(m_overs, 1);
    EXPECT_EQ(m_list.at(0).state, ListState::Saved);
    EXPECT_EQ(m_list.at(0).savedPath, "/out/First.AVI");
    EXPECT_EQ(m_list.at(1).state, ListState::Failed);
    EXPECT_EQ(m_list.at(1).reason, "Error: Cant get and check video link.");
    EXPECT_EQ(m_list.at(2).state, ListState::Saved);
    // Two saved and one failed give this summary line.
    EXPECT_EQ(ListRunEndMessage(m_run.summary()), "2 clips saved, 1 failed: the list says why.");
    EXPECT_GT(m_changes, 0);

    // Try again: only the failed one.
    m_list.tryFailedAgain();
    // After tryFailedAgain only the failed address waits, so the new run's total is 1. With
    // nothing failed, its message is "Done.".
    ASSERT_TRUE(m_run.start());
    EXPECT_EQ(m_started.back(), "http://a.test/2");
    EXPECT_EQ(m_run.total(), 1U);
    m_run.jobEnded(ended(JobOutcome::Saved));
    EXPECT_EQ(ListRunEndMessage(m_run.summary()), "Done.");
}

TEST_F(ListRunTest, StopAfterThisOneCancelAndARefusedStartEndTheRun)
{
    const struct
    {
        const char* name;
        bool stopAfter;
        JobEnd end;
        ListState state; // of the first address
        bool stoppedBy;
    } cases[] = {
        {"stop after this one", true, ended(JobOutcome::Saved), ListState::Saved, false},
        {"cancelled", false, ended(JobOutcome::Cancelled), ListState::Waiting, false},
        {"refused", false, ended(JobOutcome::OutputFolderUnusable, "Error: no folder"),
         ListState::Waiting, true},
        {"no converter", false, ended(JobOutcome::ConverterNotStarted, "Error: no converter"),
         ListState::Waiting, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every entry is reset to Waiting and the counters are cleared, so each case starts a
        // fresh run over three addresses.
        for (std::size_t i = 0; i < m_list.size(); ++i)
            m_list.at(i).state = ListState::Waiting;
        m_started.clear();
        m_overs = 0;
        ASSERT_TRUE(m_run.start());
        if (c.stopAfter)
            m_run.stopAfterThisOne();
        // Each ending stops the run after its first address. A cancel or a refusal leaves the
        // entry Waiting, and only a refusal records stoppedBy.
        m_run.jobEnded(c.end);
        settle();
        EXPECT_EQ(m_started.size(), 1U);
        EXPECT_FALSE(m_run.running());
        EXPECT_EQ(m_overs, 1);
        EXPECT_EQ(m_list.at(0).state, c.state);
        EXPECT_EQ(m_list.at(1).state, ListState::Waiting);
        EXPECT_EQ(m_run.summary().stoppedBy.has_value(), c.stoppedBy);
        EXPECT_EQ(ListRunEndMessage(m_run.summary()).empty(), c.stoppedBy)
            << "a refused Start is told as a single job's";
    }
}

} // namespace
} // namespace clipvane
