export { PhoneService } from './phone.service';
export { PHONE_QUERY, type PhoneMediaQuery } from './phone-globals';
