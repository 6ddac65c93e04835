/*
 * Holds the host's services in one process-wide atomic pointer, so assertion reports and trace
 * messages from anywhere in the plug-in reach the host. With no services set, both calls do
 * nothing and return success. AsStringResult names each result code of AAX.h and spells any other
 * code as its number.
 */
#include "AAX_CHostServices.h"
#include "AAX_Exception.h"

#include <atomic>

namespace {
std::atomic<AAX_IACFHostServices*> sHostServices{nullptr};
} // namespace

void AAX_CHostServices::Set(AAX_IACFHostServices* services)
{
  // The new pointer gains its reference before the exchange and the old one loses its reference
  // after, so setting the same services twice never drops their count to zero; Set(nullptr)
  // releases the current services.
  if (services)
    services->AddRef();
  if (AAX_IACFHostServices* previous = sHostServices.exchange(services))
    previous->Release();
}

AAX_Result AAX_CHostServices::ReportAssertFailure(const char* file, int32_t line, const char* condition,
                                                   int32_t flags)
{
  AAX_IACFHostServices* services = sHostServices.load();
  return services ? services->HandleAssertFailure(file, line, condition, flags) : AAX_SUCCESS;
}

AAX_Result AAX_CHostServices::Trace(int32_t priority, const char* message)
{
  AAX_IACFHostServices* services = sHostServices.load();
  return services ? services->Trace(priority, message) : AAX_SUCCESS;
}

std::string AAX::AsStringResult(AAX_Result result)
{
  switch (result)
  {
  case AAX_SUCCESS: return "AAX_SUCCESS";
  case AAX_ERROR_INVALID_PARAMETER_ID: return "AAX_ERROR_INVALID_PARAMETER_ID";
  case AAX_ERROR_NULL_OBJECT: return "AAX_ERROR_NULL_OBJECT";
  case AAX_ERROR_INVALID_CHUNK_INDEX: return "AAX_ERROR_INVALID_CHUNK_INDEX";
  case AAX_ERROR_INVALID_CHUNK_ID: return "AAX_ERROR_INVALID_CHUNK_ID";
  case AAX_ERROR_INVALID_PARAMETER_VALUE: return "AAX_ERROR_INVALID_PARAMETER_VALUE";
  case AAX_ERROR_UNKNOWN_EXCEPTION: return "AAX_ERROR_UNKNOWN_EXCEPTION";
  // For example, -20002 gives "AAX result -20002".
  default: return "AAX result " + std::to_string(result);
  }
}
