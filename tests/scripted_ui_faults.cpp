// Every native test ends with no call that the Win32 layer would have refused:
// the scripted user interface keeps them, and this listener fails the test
// that made one.
#include <gtest/gtest.h>

#include "platform/scripted_ui.h"

namespace {

class RefusedCalls : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { scriptedUiFaults.clear(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const std::string& call : scriptedUiFaults)
            ADD_FAILURE() << "the Win32 layer refuses " << call;
        scriptedUiFaults.clear();
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RefusedCalls);
    return true;
}();

} // namespace
