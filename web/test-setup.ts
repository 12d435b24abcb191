import 'fake-indexeddb/auto';

import './test-waits';
