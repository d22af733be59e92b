#pragma once

// The system's ODBC headers, which need the Windows types first. (The Linux build
// takes posix/OdbcHeaders.h.)
#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
