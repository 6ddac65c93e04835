// velm-host: a stand-in AAX host that loads a plug-in library and describes
// it, renders audio files through it, or writes a test signal.
#include "Commands.h"

int main(int argc, char** argv)
{
  return vhost::RunVelmHost(argc, argv);
}
