export * from './denominations';
export * from './shift.service';
