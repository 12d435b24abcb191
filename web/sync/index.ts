export * from './device-api-failure';
export * from './device-api.interceptor';
export * from './device-api.service';
export * from './device-session.service';
