#pragma once
// The host description: what the library tells an AAX host at registration.
// Built from constants alone; every call gives the same description.

#include "AAX_CIPlugParameters.h"
#include "AAX_ICollection.h"
#include "IPlugProcessor.h"

#include <cstdint>

// Constants used only by the description.
inline constexpr const char* kMakerDisplayName = "Marrow Tonefield";
inline constexpr uint32_t kAaxCategory = AAX_ePlugInCategory_EQ;
// Type codes per channel configuration, in the order of kChannelIO.
inline constexpr AAX_CTypeID kAaxNativeTypeIds[] = {AAX_FourCC("IEF1"), AAX_FourCC("IEF2")};
inline constexpr AAX_CTypeID kAaxAudioSuiteTypeIds[] = {AAX_FourCC("IEA1"), AAX_FourCC("IEA2")};
inline constexpr const char* kMidiNodeName = "VELM Midi";
// The maker's reverse-domain prefix, ".aax.", the plug-in name.
inline constexpr const char* kBundleId = "com.marrowtonefield.aax.VELM";

// Host thread, at registration: describes the effect into the collection.
// AAX_ERROR_NULL_OBJECT when the collection gives no effect descriptor,
// otherwise the bitwise OR of the results the description looks at. Each
// failure is reported to the host's assertion hook and the description goes
// on; a component the host refuses leaves as AAX::Exception::ResultError.
AAX_Result DescribePlugin(AAX_ICollection* collection);

// Gives each line of name (up to a line feed; an empty line ends the walk)
// to the effect's name lines and the package's name lines; returns the OR of
// the effect name results.
AAX_Result AddNameLines(const char* name, AAX_IEffectDescriptor& effect, AAX_ICollection& collection);

// Fills the fields of one configuration's component record; the others keep
// the framework's defaults.
void FillSetupInfo(const iplug::ChannelConfig& config, AAX_CTypeID nativeTypeId, AAX_CTypeID audioSuiteTypeId,
                   iplug::AaxComponentSetup& setupInfo);

// The stem format of one bus of a configuration (direction 0 input, 1 output);
// AAX_eStemFormat_None for a channel count without a format or a missing bus.
int32_t StemFormatForBus(const iplug::ChannelConfig& config, int32_t direction, int32_t busIdx);
