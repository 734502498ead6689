// The ProcessService contract on the POSIX form.
#include "platform/posix/posix_process.h"
#include "tests/contract/process_contract.h"

namespace pagelark::contract {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Forms, ProcessContract,
    ::testing::Values(ProcessForm{
        "Posix", [] { return std::unique_ptr<ProcessService>(new PosixProcessService); },
        FAKE_GHOSTSCRIPT_PATH, true, false}),
    ProcessFormName);

}  // namespace
}  // namespace pagelark::contract
