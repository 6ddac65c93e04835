// Prints the plug-in's parameter table: index, name, range, default, value text.
#include "VELM.h"

#include <cstdio>

int main()
{
  iplug::HostInstanceInfo info;
  VELM& plug = *CreateInstanceLocked(&info);
  // The header widths match the row format below, so the columns line up.
  std::printf("%-3s %-20s %10s %10s %10s  %s\n", "#", "name", "min", "max", "default", "text");
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const iplug::IParam* p = plug.ParamAt(i);
    // Entries of kind kKindNone are skipped, so the printed indices can have gaps.
    if (p->Kind() == iplug::IParam::kKindNone)
      continue;
    std::printf("%-3d %-20s %10g %10g %10g  %s %s\n", i, p->Name(), p->Min(), p->Max(), p->Default(),
                p->ValueText().c_str(), p->Label());
  }
  plug.Release();
  return 0;
}
