import type { Shift } from './document-records';
import type { IsoTime, Money, ServerId } from './values';

/**
 * A shift as it is when the drawer is opened: the float counted in, nothing closed or counted yet,
 * waiting to be sent. The shift service records it, and tests build their shifts from it, so both
 * see one and the same record.
 */
export function openedShift(clientUuid: string, karbarId: ServerId | null, mojodiAvalie: Money, at: IsoTime): Shift {
  return {
    clientUuid,
    karbarId,
    openedAt: at,
    mojodiAvalie,
    closedAt: null,
    mablaghShomaresh: null,
    shomaresh: null,
    shomareshKor: false,
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: at,
    updatedAt: at,
  };
}
