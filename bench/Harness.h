#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Milliseconds that `work` took.
inline double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of several runs of `work`, in milliseconds.
double MedianMilliseconds(int runs, const std::function<void()>& work);

// A field of /proc/self/status, in bytes.
long long StatusBytes(const char* field);

// Runs one scenario in this (child) process and prints a "row" line for each figure it measured: the
// work, its size, the figure and its unit, the floor beside it, the goal for their ratio (below zero: a bound
// on the figure itself) and whether the result was right. `status` is 2 for a scenario that does not exist.
void RunScenario(const std::string& name, long long size, int& status);
