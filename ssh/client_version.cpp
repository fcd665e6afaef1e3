#include "ssh/client_version.h"
