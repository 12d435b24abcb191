export * from './denominations';
export * from './shift.service';
export * from './shift-report';
