#pragma once
// The SDK's result error: an exception that carries an AAX result, and a
// result holder that raises it for every failing result assigned to it.

#include "AAX.h"

#include <stdexcept>
#include <string>

namespace AAX {

// The name of a result code, e.g. "AAX_ERROR_NULL_OBJECT"; other codes as "AAX result <n>".
std::string AsStringResult(AAX_Result result);

namespace Exception {

class ResultError : public std::runtime_error
{
public:
  explicit ResultError(AAX_Result result)
    : std::runtime_error(AsStringResult(result) + " (" + std::to_string(result) + ")"), mResult(result)
  {
  }
  AAX_Result Result() const { return mResult; }

private:
  AAX_Result mResult;
};

} // namespace Exception
} // namespace AAX

class AAX_CheckedResult
{
public:
  AAX_CheckedResult& operator=(AAX_Result result)
  {
    if (result != AAX_SUCCESS)
      throw AAX::Exception::ResultError(result);
    return *this;
  }
};
