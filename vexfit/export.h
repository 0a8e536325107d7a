// Marks the entries of the C interface; everything else stays hidden.
#pragma once
#define VEXFIT_API __attribute__((visibility("default")))
