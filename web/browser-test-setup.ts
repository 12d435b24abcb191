import { TestBed } from '@angular/core/testing';

import { OVERLAY_HISTORY_HOST } from './ui/overlay-back-stack';
import './test-waits';

// In a real browser the tests' page shares its session history with the test runner's own page.
// Every test bed builds its own overlay back stack, and two of them stepping over the same dead
// entry at once step past the tests' first entry and take the runner's page away, ending the
// run. No test here is about the history: overlays open and close without touching it.
beforeEach(() => {
  TestBed.configureTestingModule({ providers: [{ provide: OVERLAY_HISTORY_HOST, useValue: null }] });
});
