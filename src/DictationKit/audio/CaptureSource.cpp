#include "DictationKit/audio/CaptureSource.h"
