#pragma once

#include <onnxruntime_cxx_api.h>

#include <string>
#include <vector>

// The input names (`inputs` true) or output names of a session, in the session's order. A refusal by
// the runtime is thrown as Ort::Exception; engines call this inside their load, which catches it.
std::vector<std::string> sessionIoNames(Ort::Session &session, bool inputs);
