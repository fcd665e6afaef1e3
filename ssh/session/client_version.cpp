#include "ssh/session/client_version.h"
