#include <gtest/gtest.h>

#include "platform/ui/LogMask.h"

namespace {

struct MaskCase {
    const char* text;
    const char* masked;
};

class LogMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LogMaskTest, MasksSecretValues) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(LogMask::MaskSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogMaskTest,
    ::testing::Values(
        // A command line its parser masked keeps the switches after the mask.
        MaskCase{"/ALONE /LOG=mario /PWD=**** /DB=BIBLIO", "/ALONE /LOG=mario /PWD=**** /DB=BIBLIO"},
        // Any other unquoted value runs to the end of its line or field, whatever it holds.
        MaskCase{"/ALONE /LOG=mario /PWD=segreto /DB=BIBLIO", "/ALONE /LOG=mario /PWD=****"},
        MaskCase{"user=a&password=x y&db=z", "user=a&password=****"},
        MaskCase{"password=x y", "password=****"},
        MaskCase{"password=correct horse:battery staple", "password=****"},
        MaskCase{"password=a b=c", "password=****"},
        MaskCase{"password=&secret", "password=****"},
        MaskCase{"password=;abc", "password=****"},
        MaskCase{"password=|x", "password=****"},
        MaskCase{"password=**** tail", "password=****"},
        MaskCase{"password=****tail", "password=****"},
        MaskCase{"pwd=a b\tnext", "pwd=****\tnext"},
        MaskCase{"pwd=a b\r\nS=x", "pwd=****\r\nS=x"},
        MaskCase{"pwd=a b\nS=x", "pwd=****\nS=x"},
        MaskCase{"Password: hunter2", "Password: ****"},
        MaskCase{"EXPPWD = abc;next=1", "EXPPWD = ****"},
        MaskCase{"secret=1,pwd=2", "secret=****"},
        // A quoted value runs to its closing quote, escaped quotes included.
        MaskCase{"{\"password\": \"two words\", \"user\": \"u\"}",
                 "{\"password\": \"****\", \"user\": \"u\"}"},
        MaskCase{"{\"password\": \"a\\\"b, c\", \"user\": \"u\"}",
                 "{\"password\": \"****\", \"user\": \"u\"}"},
        MaskCase{"password=\"x y\" /DB=z", "password=\"****\" /DB=z"},
        MaskCase{"password=\"open to the end", "password=\"****"},
        MaskCase{"AdminPassword='q w'", "AdminPassword='****'"},
        MaskCase{"AdminPassword='it\\'s' next", "AdminPassword='****' next"},
        // An empty value must not swallow the next line of an error block.
        MaskCase{"D=PWD=\r\nS=source", "D=PWD=\r\nS=source"},
        MaskCase{"ACT=QUERY ARG=title=password", "ACT=QUERY ARG=title=password"},
        MaskCase{"nothing to hide", "nothing to hide"}, MaskCase{"", ""}));

}  // namespace
