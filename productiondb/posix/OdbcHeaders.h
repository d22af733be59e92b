#pragma once

// unixODBC's headers, whole by themselves. (The Windows build takes win32/OdbcHeaders.h.)
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
