#pragma once
// The check cycle's stage and the outcome of a stage's step.

enum Stage {
    StageAdapter = 1,
    StageRouter = 2,
    StageWake = 3,
    StageServer = 4,
    StageDone = 5,
    StageQuit = 6,
};

enum StepState {
    StepPending = 1,
    StepFailed = 2,
    StepPassed = 3,
    StepSkipped = 4,
};
