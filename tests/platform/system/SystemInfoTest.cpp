/*
 * Checks two text helpers: one takes the display name out of os-release text, the other reduces a
 * kernel release string to three numbers.
 */
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

using namespace platform::SystemInfo;

TEST(SystemInfo, PrettyNameAndKernelNumbers)
{
    EXPECT_EQ(prettyNameFromOsRelease(QStringLiteral("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")),
              QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(prettyNameFromOsRelease(QStringLiteral("NAME=Arch\n")), QStringLiteral("Arch"));
    EXPECT_EQ(prettyNameFromOsRelease(QString()), QStringLiteral("Linux"));
    EXPECT_EQ(kernelVersionNumbers(QStringLiteral("6.1.0-18-amd64")), QStringLiteral("6.1.0"));
    // Missing parts become zero: 6.8 turns into 6.8.0, and text without numbers into 0.0.0.
    EXPECT_EQ(kernelVersionNumbers(QStringLiteral("6.8")), QStringLiteral("6.8.0"));
    EXPECT_EQ(kernelVersionNumbers(QStringLiteral("weird")), QStringLiteral("0.0.0"));
}
