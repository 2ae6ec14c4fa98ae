// Shared pieces of every test binary.
#pragma once
