#pragma once
// What a plug-in library told the host at registration, and the host-side
// description interfaces that record it. Records are copied when the plug-in
// commits them: a component's properties with its process procedure, a
// component when it is added to its effect, an effect when it is added to
// the collection.

#include "AAX_IACFDescription.h"

#include <map>
#include <string>
#include <vector>

namespace vhost {

struct NodeRecord
{
  AAX_CFieldIndex field;
  AAX_EMIDINodeType type;
  std::string name;
  uint32_t channelMask;
};

struct ComponentRecord
{
  std::map<int32_t, int32_t> properties; // property number -> value
  AAX_CProcessProc processProc = nullptr;
  // Context fields the plug-in asked for; -1 for none.
  AAX_CFieldIndex audioIn = -1;
  AAX_CFieldIndex audioOut = -1;
  AAX_CFieldIndex bufferLength = -1;
  AAX_CFieldIndex inChannelCount = -1;
  AAX_CFieldIndex outChannelCount = -1;
  AAX_CFieldIndex privateData = -1;
  int32_t privateDataSize = 0;
  std::vector<NodeRecord> nodes;

  int32_t Property(AAX_EProperty property, int32_t fallback = 0) const;
  int32_t InputStem() const { return Property(AAX_eProperty_InputStemFormat, AAX_eStemFormat_None); }
  int32_t OutputStem() const { return Property(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_None); }
  // One more than the highest field index asked for.
  int32_t NumFields() const;
};

struct EffectRecord
{
  std::string id;
  std::vector<std::string> names;
  uint32_t category = 0;
  std::vector<std::pair<AAX_CProcPtrID, AAX_CCreateObjectProc>> createProcs;
  std::vector<ComponentRecord> components;

  AAX_CCreateObjectProc CreateProc(AAX_CProcPtrID id) const;
};

struct AssertRecord
{
  std::string file;
  int32_t line;
  std::string condition;
  int32_t flags;
};

struct Description
{
  int32_t result = 0;
  std::vector<std::string> bundleNames;
  std::string maker;
  uint32_t version = 0;
  std::vector<EffectRecord> effects;
};

// The host's services: records every assertion report and trace message.
class HostServices : public AAX_IACFHostServices
{
public:
  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override;
  uint32_t AddRef() override { return ++mRefs; }
  uint32_t Release() override { return --mRefs; }

  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) override;
  AAX_Result Trace(int32_t priority, const char* message) override;

  std::vector<AssertRecord> asserts;
  std::vector<std::string> traces;

private:
  uint32_t mRefs = 1; // owned by the host, never deleted through Release
};

// A new recording collection with one reference, writing into description.
AAX_IACFCollection* NewRecordingCollection(Description& description);

} // namespace vhost
