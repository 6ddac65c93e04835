/*
 * Registers the plug-in with an AAX host. The host is wrapped in a collection and the plug-in
 * describes itself into it. Any failing result or exception is traced at critical priority and
 * turned into the returned code.
 */
#include "AAX_CHostServices.h"
#include "AAX_Exception.h"
#include "AAX_Exports.h"
#include "AAX_ICollection.h"

#include <cstdio>
#include <exception>

// Supplied by the plug-in: its description.
AAX_Result DescribePlugin(AAX_ICollection* collection);

namespace {
void TraceRegistrationError(const char* text)
{
  char message[512];
  std::snprintf(message, sizeof message, "AAXRegisterPlugin exception caught: %s", text);
  AAX_CHostServices::Trace(AAX_eTracePriorityHost_Critical, message);
}
} // namespace

ACFRESULT AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition)
{
  // Cleared first, and nothing sets it later, so the caller gets null on every return.
  if (ppPluginDefinition)
    *ppPluginDefinition = nullptr;
  try
  {
    AAX_ICollection collection(pUnkHost);
    const AAX_Result result = DescribePlugin(&collection);
    // A failing result is thrown so that it reaches the same tracing handler as other exceptions,
    // which returns its code unchanged.
    if (result != AAX_SUCCESS)
      throw AAX::Exception::ResultError(result);
    return ACF_OK;
  }
  catch (const AAX::Exception::ResultError& error)
  {
    TraceRegistrationError(error.what());
    return error.Result();
  }
  catch (const std::exception& error)
  {
    TraceRegistrationError(error.what());
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  catch (...)
  {
    TraceRegistrationError("unknown");
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}
