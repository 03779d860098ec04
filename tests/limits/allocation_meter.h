// Measures what the code under test asks of operator new while a meter is
// alive: the bytes of all requests together and the largest single request.
// The test program replaces the global allocation functions for this.
#pragma once

#include <cstddef>

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    size_t totalBytes() const;
    size_t largestRequest() const;
};
