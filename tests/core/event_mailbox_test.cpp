// The queue between worker threads and the window: events keep their order, and of
// the pictures only the newest is drawn, never more than one in flight. Single-threaded
// here: the order of calls is what matters, not their threads.

#include "base/event_mailbox.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace movara {
namespace {

// An int stands for any other event, a string for a picture.
using Event = std::variant<int, std::string>;

std::string describe(const Event& e) {
    return std::holds_alternative<int>(e) ? std::to_string(std::get<int>(e))
                                          : "picture " + std::get<std::string>(e);
}

class EventMailboxTest : public ::testing::Test {
protected:
    EventMailboxTest() : mailbox([this] { ++wakes; }) {}

    void picture(const std::string& name) {
        mailbox.push_picture([&] { return Event{name}; });
    }
    // Drains everything; pictures are drawn at once unless `draw` is false.
    std::vector<std::string> drain(bool draw = true) {
        std::vector<std::string> seen;
        mailbox.drain([&](Event& e) {
            seen.push_back(describe(e));
            if (draw && std::holds_alternative<std::string>(e)) {
                mailbox.picture_drawn();
            }
        });
        return seen;
    }

    int wakes = 0;
    EventMailbox<Event> mailbox;
};

TEST_F(EventMailboxTest, ANewerPictureTakesThePlaceOfOneStillQueued) {
    mailbox.push(1);
    picture("A");
    mailbox.push(2);
    picture("B");
    picture("C");
    mailbox.push(3);
    EXPECT_EQ(drain(), (std::vector<std::string>{"1", "picture C", "2", "3"}));
    EXPECT_EQ(wakes, 4) << "one wake per queued event, none for a replaced picture";

    picture("D"); // the one before was drawn: queued as usual
    EXPECT_EQ(drain(), (std::vector<std::string>{"picture D"}));
}

TEST_F(EventMailboxTest, WhileAPictureIsNotDrawnTheNewestWaitsForIt) {
    picture("A");
    EXPECT_EQ(drain(false), (std::vector<std::string>{"picture A"}));
    picture("B");
    picture("C");
    mailbox.push(1);
    EXPECT_EQ(drain(false), (std::vector<std::string>{"1"})) << "A is still being drawn";

    const int before = wakes;
    mailbox.picture_drawn();
    EXPECT_EQ(wakes, before + 1) << "the waiting picture wakes the owner";
    EXPECT_EQ(drain(), (std::vector<std::string>{"picture C"}));

    mailbox.picture_drawn(); // nothing waits: no picture appears
    EXPECT_TRUE(drain().empty());
}

TEST_F(EventMailboxTest, ClearForgetsQueuedAndWaitingPicturesAndTheNextOneComes) {
    picture("A");
    mailbox.push(1);
    mailbox.clear();
    EXPECT_TRUE(drain().empty());
    picture("B");
    mailbox.push(2);
    EXPECT_EQ(drain(false), (std::vector<std::string>{"picture B", "2"}));

    picture("C"); // waits for B to be drawn
    mailbox.clear();
    picture("D");
    EXPECT_EQ(drain(), (std::vector<std::string>{"picture D"}));
}

} // namespace
} // namespace movara
