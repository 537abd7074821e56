#pragma once
// The whole automation stand-in in one include (see the headers for their contracts):
//   Guid.h, HResult.h, ComError.h  identifiers, status codes, ComError, error info, Protect
//   Unknown.h                     IUnknown, ComPtr, Make; how to declare an interface
//   Variant.h, SafeArray.h        values and safe arrays
//   Dispatch.h                    IDispatch and the late-bound helper ole::Dispatch
//   AutoObject.h                  implementing objects with a member table
//   ComServer.h                   creation by ProgID/class id, registration
//   Font.h                        the standard font object
// Add-in modules also include Server.h (their own class list and entry points).
#include "platform/automation/AutoObject.h"
#include "platform/automation/ComServer.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Font.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"
