/*
 * Checks which web addresses pass as links and as service bases, how an accepted address reaches
 * the browser, and how a request address is joined from a base and a path. A table of cases drives
 * the two predicates. The browser tests call openInBrowser for real, so they judge it by files on
 * disk and by child processes. Zombies are compared with a count taken beforehand, because tests
 * share one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "services/StandInBrowser.h"
#include "services/WebAddress.h"
#include "services/WebServiceClient.h"

namespace
{
struct AddressCase
{
    const char* address;
    bool wellFormedHttps;
    bool serviceBase;
};

// Control characters escaped, so every name stays on one line of the test list.
void PrintTo (const AddressCase& row, std::ostream* out)
{
    *out << '"';
    // The cast to unsigned char matters where char is signed: the byte 0xc3 would be negative
    // there, hence below 0x20, and be escaped. With it, only real control characters are, so a
    // newline prints as \x0a.
    for (const char* c = row.address; *c != 0; ++c)
        if ((unsigned char) *c < 0x20)
            *out << "\\x" << juce::String::toHexString ((int) (unsigned char) *c).paddedLeft ('0', 2);
        else
            *out << *c;
    *out << '"';
}
} // namespace

class WebAddressCheck : public ::testing::TestWithParam<AddressCase> {};

TEST_P (WebAddressCheck, AcceptsOnlyTheAllowedForms)
{
    const auto& row = GetParam();
    EXPECT_EQ (WebAddress::isWellFormedHttps (row.address), row.wellFormedHttps) << row.address;
    EXPECT_EQ (WebAddress::isAllowedServiceBase (row.address), row.serviceBase) << row.address;
}

INSTANTIATE_TEST_SUITE_P (
    Addresses, WebAddressCheck,
    ::testing::Values (AddressCase { "https://halcyra.example", true, true },
                       AddressCase { "https://halcyra.example:8443/api", true, true },
                       AddressCase { "HTTPS://halcyra.example/get", true, true },
                       AddressCase { "https://halcyra.example/get?v=1.0.2&os=linux#top", true, false },
                       AddressCase { "http://127.0.0.1:8080", false, true },
                       AddressCase { "http://localhost:8080", false, true },
                       AddressCase { "http://127.0.0.2:8080", false, false },
                       AddressCase { "http://halcyra.example", false, false },
                       AddressCase { "http://localhost.halcyra.example", false, false },
                       AddressCase { "ftp://halcyra.example", false, false },
                       AddressCase { "file:///etc/passwd", false, false },
                       AddressCase { "https://", false, false },
                       AddressCase { "https:///path", false, false },
                       AddressCase { "https://-x.example", false, false },
                       AddressCase { "https://x.example:", false, false },
                       AddressCase { "https://x.example:99999999", false, false },
                       AddressCase { "https://user@x.example", false, false },
                       AddressCase { "https://x.example/a b", false, false },
                       AddressCase { "https://x.example/\"; rm -rf ~; \"", false, false },
                       AddressCase { "https://x.example/`id`", false, false },
                       AddressCase { "https://x.example/\nsecond", false, false },
                       AddressCase { "https://x.example/caf\xc3\xa9", false, false },
                       AddressCase { " https://x.example", false, false },
                       AddressCase { "", false, false }));

TEST (BrowserOpening, CraftedAddressIsNotOpened)
{
    // createTempFile only picks an unused name, so the marker can exist at the end only if a shell
    // ran one of the embedded touch commands.
    const auto marker = juce::File::createTempFile ("opened");
    for (const auto& address : juce::StringArray { "https://x.example/$(touch " + marker.getFullPathName() + ")",
                                                   "https://x.example/;touch " + marker.getFullPathName(),
                                                   "javascript:alert(1)" })
        EXPECT_FALSE (WebAddress::openInBrowser (address)) << address;
    EXPECT_FALSE (marker.exists());
}

// The address arrives as one argument, and the browser leaves no zombie behind,
// even when it runs on after the call returns.
TEST (BrowserOpening, OpensTheAddressAsOneArgumentAndLeavesNoZombie)
{
    // Earlier tests in this process may have left zombies of their own.
    const int zombiesBefore = zombieChildren();
    // printf repeats its format for each argument, so two arguments a and b would give "a|b|". The
    // text is written to args.tmp and then renamed, so a reader that finds args finds it complete.
    // The final sleep keeps the child running after args has appeared.
    StandInBrowser browser ("printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.tmp\"; "
                            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"; sleep 0.2");
    const juce::String address ("https://x.example/a?b=c&d=e");
    ASSERT_TRUE (WebAddress::openInBrowser (address));
    const auto args = browser.folder.getChildFile ("args");
    ASSERT_TRUE (waitFor (args));
    EXPECT_EQ (args.loadFileAsString(), address + "|");
    // Twice the script's 0.2 s sleep, so the child has time to exit; if nobody collected it, it
    // would now count as a zombie.
    juce::Thread::sleep (400);
    EXPECT_EQ (zombieChildren(), zombiesBefore);
}

TEST (BrowserOpening, MissingBrowserIsReported)
{
    // Earlier tests in this process may have left zombies of their own.
    const int zombiesBefore = zombieChildren();
    StandInBrowser browser ("exit 0");
    browser.folder.getChildFile ("xdg-open").deleteFile();
    EXPECT_FALSE (WebAddress::openInBrowser ("https://x.example/"));
    EXPECT_EQ (zombieChildren(), zombiesBefore);
}

TEST (WebServiceEndpoint, AppendsThePathToAnAllowedBase)
{
    EXPECT_EQ (WebServiceClient::endpoint ("https://halcyra.example", "/analytics/brisolt"),
               "https://halcyra.example/analytics/brisolt");
    // The base ends in a slash and the path starts with one, yet the result has a single slash
    // where they meet.
    EXPECT_EQ (WebServiceClient::endpoint ("https://halcyra.example/v2/", "/analytics/brisolt"),
               "https://halcyra.example/v2/analytics/brisolt");
    // A refused base gives an empty string instead of a partial address. After "?x=" the path
    // would become part of the query value.
    EXPECT_EQ (WebServiceClient::endpoint ("", "/analytics/brisolt"), "");
    EXPECT_EQ (WebServiceClient::endpoint ("https://halcyra.example?x=", "/analytics/brisolt"), "");
    EXPECT_EQ (WebServiceClient::endpoint ("http://halcyra.example", "/analytics/brisolt"), "");
}
