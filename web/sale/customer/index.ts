export { computeMande, type MandeBalance, type MandeReads } from './mande';
export { CustomerMandeService } from './customer-mande.service';
export { CreditCheckService, CREDIT_REFRESH_WAIT_MS, type CreditCheck } from './credit-check.service';
export { mandeLine, mandeTime, overLimitLine } from './mande-text';
export { SaleCustomerModel, CREATE_CUSTOMER_FAILED } from './sale-customer.model';
export * from './picker';
