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
    ::testing::Values(MaskCase{"/ALONE /LOG=mario /PWD=segreto /DB=BIBLIO",
                               "/ALONE /LOG=mario /PWD=**** /DB=BIBLIO"},
                      MaskCase{"user=a&password=x y&db=z", "user=a&password=****&db=z"},
                      // A blank inside an unquoted secret must not leak its tail.
                      MaskCase{"password=x y", "password=****"},
                      MaskCase{"/PWD=due parole /DB=BIBLIO", "/PWD=**** /DB=BIBLIO"},
                      MaskCase{"pwd=a b\tnext", "pwd=****\tnext"},
                      MaskCase{"pwd=a b\r\nS=x", "pwd=****\r\nS=x"},
                      MaskCase{"Password: hunter2", "Password: ****"},
                      MaskCase{"EXPPWD = abc;next=1", "EXPPWD = ****;next=1"},
                      MaskCase{"{\"password\": \"two words\", \"user\": \"u\"}",
                               "{\"password\": \"****\", \"user\": \"u\"}"},
                      MaskCase{"AdminPassword='q w'", "AdminPassword='****'"},
                      MaskCase{"secret=1,pwd=2", "secret=****,pwd=****"},
                      // An empty value must not swallow the next line of an error block.
                      MaskCase{"D=PWD=\r\nS=source", "D=PWD=\r\nS=source"},
                      MaskCase{"ACT=QUERY ARG=title=password", "ACT=QUERY ARG=title=password"},
                      MaskCase{"nothing to hide", "nothing to hide"}, MaskCase{"", ""}));

}  // namespace
