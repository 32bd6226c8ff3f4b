/*
 * Checks the two texts of CloudError and its comparison. The text for the user comes from the code
 * alone, while the log form and equality use the HTTP status as well. Codes may come from the
 * service, so the tests also cover unknown codes and codes that look like format placeholders.
 */
#include "services/api/CloudError.h"

#include <gtest/gtest.h>

TEST(CloudError, TextDependsOnTheCodeAloneInTableOrder)
{
    // Several codes share one text. A code without an entry is quoted in the general text, and
    // server_error reads the same way.
    const struct {
        const char *code;
        const char *text;
    } cases[] = {
        {"network_error", "Could not reach the server. Check the network connection."},
        {"sign_in_timeout", "Sign-in took too long. Try again."},
        {"unauthorized", "Your sign-in has expired. Sign in again."},
        {"invalid_code", "That code is wrong or has expired. Request a new one."},
        {"code_expired", "That code is wrong or has expired. Request a new one."},
        {"invalid_email", "Enter a valid email address."},
        {"rate_limited", "Too many attempts. Wait a moment and try again."},
        {"too_many_requests", "Too many attempts. Wait a moment and try again."},
        {"too_many_attempts", "Too many attempts. Wait a moment and try again."},
        {"server_error", "The server reported a problem (server_error)."},
        {"no_such_meeting", "The server reported a problem (no_such_meeting)."},
        // Exact strings only: no trimming, no case folding.
        {"Unauthorized", "The server reported a problem (Unauthorized)."},
        {"network_error ", "The server reported a problem (network_error )."},
    };
    for (const auto &c : cases) {
        // Status 0 belongs to failures without a reply; no status may alter the text.
        for (int status : {0, 401, 500})
            EXPECT_EQ(CloudError(QString::fromUtf8(c.code), status).localizedDescription(), QString::fromUtf8(c.text))
                << c.code << " " << status;
    }
}

TEST(CloudError, EqualityComparesCodeAndStatus)
{
    EXPECT_EQ(CloudError("server_error", 500), CloudError("server_error", 500));
    // Each unequal pair differs in one member only, so a comparison that skipped either would
    // fail.
    EXPECT_FALSE(CloudError("server_error", 500) == CloudError("server_error", 502));
    EXPECT_FALSE(CloudError("server_error", 500) == CloudError("network_error", 500));
}

TEST(CloudError, LogFormNamesTheTypeCodeAndStatus)
{
    EXPECT_EQ(CloudError("network_error", 0).description(), "CloudError(code: \"network_error\", status: 0)");
    // A code from the service is data: its placeholders stay as they were sent.
    const QString placeholders = "%1%2%3 %n %L1 %%";
    EXPECT_EQ(CloudError(placeholders, 500).description(), "CloudError(code: \"%1%2%3 %n %L1 %%\", status: 500)");
    EXPECT_EQ(CloudError(placeholders, 500).localizedDescription(), "The server reported a problem (%1%2%3 %n %L1 %%).");
}
