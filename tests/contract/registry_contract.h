// What every form of Registry promises the logic, as one suite each form
// instantiates: the hive files on Linux, the Windows registry under Wine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/registry.h"

namespace pagelark::contract {

// One form under test, with a key path of the case's own under the
// current user, gone again when the case is over.
class RegistryUnderTest {
 public:
  virtual ~RegistryUnderTest() = default;
  virtual Registry& registry() = 0;
  virtual std::string key_path() = 0;
};

struct RegistryForm {
  std::string name;
  std::function<std::unique_ptr<RegistryUnderTest>()> make;
};

inline void PrintTo(const RegistryForm& form, std::ostream* out) { *out << form.name; }

inline std::string RegistryFormName(const ::testing::TestParamInfo<RegistryForm>& info) {
  return info.param.name;
}

class RegistryContract : public ::testing::TestWithParam<RegistryForm> {
 protected:
  void SetUp() override { form_ = GetParam().make(); }
  Registry& registry() { return form_->registry(); }

  std::unique_ptr<RegistryUnderTest> form_;
};

}  // namespace pagelark::contract
