#pragma once
// Lets a worker thread end the main thread's current wait for window events at
// once (an eventfd that the window's wait watches). The descriptor is made on
// first use and never closed, so a worker that outlives the window can still
// write to it harmlessly.

int MainWakeDescriptor();

// Any thread.
void WakeMainThread();

// Main thread: reads the count, so that the descriptor is quiet again.
void TakeMainWakes();
