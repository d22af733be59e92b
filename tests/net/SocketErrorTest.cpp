// The text of a socket error: its number, then words for it, whatever the number;
// the loader's own words for the failures it tells apart, the system's for the rest.

#include "net/SocketError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string descriptionOf(int code)
{
    const std::string text = net::SocketError::fromCode(code).what();
    const std::string head = "Socket Error # " + std::to_string(code) + "\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    return text.substr(head.size());
}

TEST(SocketErrorText, EveryNumberHasTheSystemsWords)
{
    // A send that a firewall rule drops, a number no system knows, one beyond any table.
    for (const int code : {net::kNotPermitted, 4242, 99999}) {
        SCOPED_TRACE(code);
        const std::string description = descriptionOf(code);
        EXPECT_GT(description.size(), 1u);
        EXPECT_EQ(description.back(), '.');
        EXPECT_EQ(description.find('\n'), std::string::npos);
        EXPECT_EQ(description, net::describeSocketError(code));
    }
#ifndef _WIN32
    EXPECT_EQ(descriptionOf(net::kNotPermitted), "Operation not permitted.");
    EXPECT_EQ(descriptionOf(4242), "Unknown error 4242.");
#endif
    // The loader's own words stay where it has them.
    EXPECT_EQ(descriptionOf(net::kConnectionRefused), "Connection refused.");
}

}  // namespace
